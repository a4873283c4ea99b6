// The details of one file: its preview, the name (up to 3 lines,
// selectable) and its subtitle, the note of details skipped while
// scanning, "Open", "Reveal" and "Preview", where a photo was taken
// ("Location"), the file's versions across the scans of its folder
// ("History"), the other copies with the same contents ("Duplicates"), and
// one section per column group holding every non-empty value of the file.
//
// The preview keeps scoped access to the file's scan root while the file
// is shown: another file stops it first, the same file keeps it, and
// clear() (the pane showing something else) or going stops it.
//
// The details come whole from the inspector model; everything shown is
// derived from them (and from the column layout's titles) each time they
// or the layout change. Clicking a copy selects it in the open list.
//
// Threading: main thread. The model, prompts and desktop must outlive it.
#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/inspector/InspectorDetails.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

class AppModel;
class FilePreview;
class PreviewAccess;

class FileInspector : public QWidget {
    Q_OBJECT

  public:
    FileInspector(AppModel& app, Prompts& prompts, Desktop& desktop, QWidget* parent = nullptr);
    ~FileInspector() override;

    void setDetails(const FileDetails& details, ListViewModel* list);
    const std::optional<FileDetails>& details() const { return details_; }
    FilePreview* preview() const { return preview_; }
    const PreviewAccess& previewAccess() const { return *previewAccess_; }
    // Stops the preview and its access (another kind of content shows).
    void clear();

    // The open list's selection becomes only this copy.
    void selectCopy(const InspectorSibling& copy);
    void open();
    void reveal();

  private:
    void rebuild();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeActions(QWidget* parent);
    QWidget* makeDuplicates(QWidget* parent);

    AppModel& app_;
    Prompts& prompts_;
    Desktop& desktop_;
    std::optional<FileDetails> details_;
    // Whether the preview shows details_'s file (clear() stops it).
    bool previewShown_ = false;
    QPointer<ListViewModel> list_;
    QVBoxLayout* column_;
    FilePreview* preview_;
    std::unique_ptr<PreviewAccess> previewAccess_;
    // Everything below the preview, made again for each change.
    QWidget* body_ = nullptr;
};

}  // namespace kel
