// The inspector pane beside the open list: it owns the inspector model,
// hands it the open list when it is made and on every change signal of the
// list's selection, tree folders, data generation and view version (the
// model's full key decides whether anything reloads), follows the
// application's open list, and shows the model's content: the file or the
// folder inspector in a scroll area, the multiple-selection summary, the
// empty state ("No Selection", with a line that depends on whether a list
// is open) or a busy indicator.
//
// Threading: main thread. The application model, prompts and desktop must
// outlive it.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>

#include "app/inspector/InspectorModel.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

class AppModel;
class FileInspector;
class FolderInspector;
class MultipleInspector;

class InspectorView : public QStackedWidget {
    Q_OBJECT

  public:
    enum class Page { file, folder, multiple, empty, loading };

    InspectorView(AppModel& app, ListViewModel* list, Prompts& prompts, Desktop& desktop,
                  InspectorModel::Work work = InspectorModel::Work::standard(),
                  QWidget* parent = nullptr);
    ~InspectorView() override;

    InspectorModel& model() { return *model_; }
    ListViewModel* list() const { return list_; }
    Page page() const;

    FileInspector* fileInspector() const { return file_; }
    FolderInspector* folderInspector() const { return folder_; }
    MultipleInspector* multipleInspector() const { return multiple_; }
    QLabel* emptyDescription() const { return emptyDescription_; }

    // "Select a file or folder to see its details." with a list open,
    // else "Scan a folder to see its files here.".
    static QString emptyDescriptionText(bool listOpen);

  private:
    void setList(ListViewModel* list);
    void showContent();
    QWidget* makeEmptyPage();
    QWidget* makeLoadingPage();
    QScrollArea* scrolling(QWidget* content);

    AppModel& app_;
    QPointer<ListViewModel> list_;
    std::unique_ptr<InspectorModel> model_;
    QList<QMetaObject::Connection> listConnections_;
    QScrollArea* fileScroll_;
    QScrollArea* folderScroll_;
    FileInspector* file_;
    FolderInspector* folder_;
    MultipleInspector* multiple_;
    QWidget* empty_;
    QLabel* emptyDescription_ = nullptr;
    QWidget* loading_;
};

}  // namespace kel
