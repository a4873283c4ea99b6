// The preview of one file, shared by the inspector and the list's preview
// window: the picture fitted into the widget, the start of a text file in a
// read-only monospaced view, or the type's icon with the file's name. The
// content loads on a pool thread at the widget's size × its device pixel
// ratio; the newest request wins, so a slow load that was superseded never
// replaces what came after it.
//
// Accessible name "Preview" (callers may name it after the file).
//
// Threading: main thread; the loads run on `pool`.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QThreadPool>

#include <functional>
#include <optional>

#include "app/table/widgets/PreviewContent.h"

namespace kel {

class FilePreview : public QStackedWidget {
    Q_OBJECT

  public:
    // Makes the content of a file for `pixels`; runs on a pool thread.
    using Loader = std::function<PreviewContent(const FilePath& file, QSize pixels)>;

    // Without a loader, loadPreviewContent with the shared thumbnail
    // provider; without a pool, the list's.
    explicit FilePreview(QWidget* parent = nullptr, Loader loader = {},
                         QThreadPool* pool = nullptr);

    // Loads `file` unless it is the one shown or loading.
    void showFile(const FilePath& file);
    // Shows nothing.
    void clear();

    const std::optional<FilePath>& file() const { return file_; }
    bool isLoading() const { return loading_; }
    const PreviewContent& content() const { return content_; }

  signals:
    // The content of the current file is on screen.
    void loaded();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void apply(PreviewContent content);
    void fitImage();

    Loader loader_;
    QThreadPool& pool_;
    std::optional<FilePath> file_;
    uint64_t serial_ = 0;
    bool loading_ = false;
    PreviewContent content_;
    QWidget* blank_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QWidget* iconPage_;
    QLabel* icon_;
    QLabel* name_;
};

}  // namespace kel
