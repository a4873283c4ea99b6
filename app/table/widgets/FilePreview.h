// The preview of one file, shared by the inspector and the list's preview
// window: the picture filling the widget with its proportions kept, the start of a text file in a
// read-only monospaced view, or the type's icon with the file's name
// (wrapped between words, or cut in the middle where a word is wider than
// the widget, which the name never widens). The
// content loads on a pool thread at the widget's size × its device pixel
// ratio; the newest request wins, so a slow load that was superseded never
// replaces what came after it. A picture that was cut down to a smaller
// area is read again once the widget has grown (after kReloadDelayMs, so
// a resize by dragging reads it once).
//
// Accessible name "Preview" (callers may name it after the file).
//
// Threading: main thread; the loads run on `pool`.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

#include "app/table/widgets/PreviewContent.h"

namespace kel {

class FilePreview : public QStackedWidget {
    Q_OBJECT

  public:
    static constexpr int kReloadDelayMs = 150;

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
    // A load runs or waits for the widget's new size to settle.
    bool isLoading() const { return loading_ || reload_->isActive(); }
    const PreviewContent& content() const { return content_; }

  signals:
    // The content of the current file is on screen.
    void loaded();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The area a load fills, in device pixels.
    QSize boxPixels() const;
    void load();
    void apply(PreviewContent content);
    void fitImage();
    // The name under the icon as it fits the label's width.
    void fitName();
    void reloadIfGrown();

    Loader loader_;
    QThreadPool& pool_;
    std::optional<FilePath> file_;
    uint64_t serial_ = 0;
    bool loading_ = false;
    // The pixels the shown content was loaded for.
    QSize requested_;
    QTimer* reload_;
    PreviewContent content_;
    QWidget* blank_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QWidget* iconPage_;
    QLabel* icon_;
    QLabel* name_;
};

}  // namespace kel
