// The details of one folder of the open list: its icon, name and place,
// "Open", "Reveal" and "Show in List", the totals of the listed files below
// it, its size on disk (from the scan, measured on request, or "Not
// calculated by this scan." with "Calculate"), the mix of kinds below it,
// its largest items and the newest and oldest modification below it.
//
// Everything shown is derived from the details and the model's
// calculatingSize each time either changes.
//
// Threading: main thread. The model, prompts and desktop must outlive it.
#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include "app/inspector/InspectorDetails.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

class AppModel;
class InspectorModel;

class FolderInspector : public QWidget {
    Q_OBJECT

  public:
    FolderInspector(AppModel& app, InspectorModel& model, Prompts& prompts, Desktop& desktop,
                    QWidget* parent = nullptr);

    void setDetails(const FolderDetails& details, ListViewModel* list);
    const std::optional<FolderDetails>& details() const { return details_; }

    void open();
    void reveal();
    // Scopes the open list to the folder, in the list layout.
    void showInList();
    void calculate();

  private:
    void rebuild();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeActions(QWidget* parent);
    QWidget* makeOnDisk(QWidget* parent);
    QWidget* makeKinds(QWidget* parent);
    QWidget* makeLargest(QWidget* parent);

    AppModel& app_;
    InspectorModel& model_;
    Prompts& prompts_;
    Desktop& desktop_;
    std::optional<FolderDetails> details_;
    QPointer<ListViewModel> list_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
};

}  // namespace kel
