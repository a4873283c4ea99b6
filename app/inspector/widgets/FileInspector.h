// The details of one file: the name (up to 3 lines, selectable) and its
// subtitle, the note of details skipped while scanning, "Open" and
// "Reveal", the other copies with the same contents ("Duplicates"), and one
// section per column group holding every non-empty value of the file.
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

#include <optional>

#include "app/inspector/InspectorDetails.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

class AppModel;

class FileInspector : public QWidget {
    Q_OBJECT

  public:
    FileInspector(AppModel& app, Prompts& prompts, Desktop& desktop, QWidget* parent = nullptr);

    void setDetails(const FileDetails& details, ListViewModel* list);
    const std::optional<FileDetails>& details() const { return details_; }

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
    QPointer<ListViewModel> list_;
    QVBoxLayout* column_;
    // Everything below the preview, made again for each change.
    QWidget* body_ = nullptr;
};

}  // namespace kel
