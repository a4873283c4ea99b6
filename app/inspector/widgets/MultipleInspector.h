// The summary of a selection of several items, centred in the pane: the
// items icon, "N items selected", how many files and folders, and their
// total size.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QWidget>

#include "app/inspector/InspectorDetails.h"

namespace kel {

class MultipleInspector : public QWidget {
    Q_OBJECT

  public:
    explicit MultipleInspector(QWidget* parent = nullptr);

    void setDetails(const MultipleDetails& details);

    QLabel* countLabel() const { return count_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* bytesLabel() const { return bytes_; }

  private:
    QLabel* icon_;
    QLabel* count_;
    QLabel* summary_;
    QLabel* bytes_;
};

}  // namespace kel
