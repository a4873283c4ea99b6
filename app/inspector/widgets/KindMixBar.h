// The coloured bar of a folder's kinds: one segment per kind, in the order
// given, each as wide as its share of the counts (the total taken as at
// least 1), in the kind's colour, 8 px high with round ends.
//
// Threading: main thread.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "model/FileKind.h"

namespace kel {

class KindMixBar : public QWidget {
    Q_OBJECT

  public:
    explicit KindMixBar(std::vector<std::pair<FileKind, int64_t>> kinds, QWidget* parent = nullptr);

    const std::vector<std::pair<FileKind, int64_t>>& kinds() const { return kinds_; }

    QSize sizeHint() const override { return QSize(120, 8); }
    QSize minimumSizeHint() const override { return QSize(8, 8); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<std::pair<FileKind, int64_t>> kinds_;
};

}  // namespace kel
