/*
 * Shows one file in a stack of four pages and turns to the page that suits the kind of content
 * loaded. showFile records the file and starts a load on the pool; the result comes back to apply,
 * which keeps it in content_, fills a page and emits loaded. serial_ ties a result to the request
 * it was made for, so one overtaken by a newer load or by clear is dropped. A resize rescales the
 * picture at hand immediately, and a picture that filled its old box is loaded again through a
 * single-shot timer.
 */
#include "app/table/widgets/FilePreview.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTimer>
#include <QVBoxLayout>

#include "app/list/ListViewModel.h"
#include "app/model/Posting.h"
#include "app/table/widgets/FileIcons.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

FilePreview::FilePreview(QWidget* parent, Loader loader, QThreadPool* pool)
    : QStackedWidget(parent),
      loader_(std::move(loader)),
      pool_(pool ? *pool : ListViewModel::backgroundPool()) {
    if (!loader_) {
        loader_ = [provider = ThumbnailProvider::shared()](const FilePath& file, QSize pixels) {
            return loadPreviewContent(file, pixels, *provider);
        };
    }
    setObjectName("preview");
    setAccessibleName("Preview");
    // A resize settles before the picture is read again at the new size.
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadDelayMs);
    // load() dereferences file_, so the handler first checks that there is one.
    connect(reload_, &QTimer::timeout, this, [this] {
        if (file_) load();
    });
    blank_ = new QWidget(this);
    image_ = new QLabel(this);
    image_->setObjectName("previewImage");
    image_->setAlignment(Qt::AlignCenter);
    // Without a minimum of its own the label would ask for at least its pixmap's size, and the
    // preview could not shrink below the picture it shows.
    image_->setMinimumSize(1, 1);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("previewText");
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    iconPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(iconPage_);
    column->addStretch(1);
    icon_ = new QLabel(iconPage_);
    icon_->setAlignment(Qt::AlignCenter);
    name_ = new QLabel(iconPage_);
    name_->setObjectName("previewName");
    name_->setAlignment(Qt::AlignCenter);
    // A file name that contains markup, such as "<b>a</b>.txt", must appear letter for letter.
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    // A long name is fitted to the width it is given instead of widening
    // the preview and the pane it sits in.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // fitName depends on the label's width, which the page's layout sets, so the label's own
    // resize events are what trigger a new fit.
    name_->installEventFilter(this);
    column->addWidget(icon_);
    column->addWidget(name_);
    column->addStretch(1);
    for (QWidget* page :
         {blank_, static_cast<QWidget*>(image_), static_cast<QWidget*>(text_), iconPage_})
        addWidget(page);
    setCurrentWidget(blank_);
}

void FilePreview::showFile(const FilePath& file) {
    // A file that has finished loading counts as the same one too: to read it again, call clear()
    // first.
    if (file_ && *file_ == file) return;
    file_ = file;
    load();
}

QSize FilePreview::boxPixels() const {
    // Before the widget has a usable size, 260 × 200 stands in. At a pixel ratio of 2 that asks
    // for 520 × 400.
    return (size().isValid() && !size().isEmpty() ? size() : QSize(260, 200)) * devicePixelRatioF();
}

void FilePreview::load() {
    // This load reads the current size itself, so a reload still waiting on the timer would only
    // repeat it.
    reload_->stop();
    loading_ = true;
    const uint64_t serial = ++serial_;
    const QSize pixels = boxPixels();
    const FilePath file = *file_;
    runInBackground(
        pool_, this, [loader = loader_, file, pixels] { return loader(file, pixels); },
        [this, pixels](BackgroundResult<PreviewContent> result) {
            // A load without a value still ends in apply, with just the file's name filled in.
            // file_ can be read here because clear() and a later showFile both change serial_,
            // which rules this result out.
            PreviewContent content;
            if (result.value) {
                content = std::move(*result.value);
            } else {
                content.name = QString::fromStdString(file_->name());
            }
            // Set before apply, because apply may call reloadIfGrown, which compares the widget's
            // size with it.
            requested_ = pixels;
            apply(std::move(content));
        },
        [this, serial] { return serial == serial_; });
}

void FilePreview::reloadIfGrown() {
    // While a load runs there is nothing to decide: its apply calls this method again for a
    // picture.
    if (!file_ || loading_ || content_.kind != PreviewContent::Kind::image) return;
    const QSize box = boxPixels();
    // With a box of 400 × 300, a picture of 400 × 225 reaches the box's width and counts as cut
    // down; one of 120 × 80 was loaded whole and gains nothing from a larger box. The one pixel of
    // tolerance allows for rounding in the scaling.
    const QSize picture = content_.image.size();
    // Only a picture that was cut down to the old box has more to show.
    const bool cutDown =
        picture.width() >= requested_.width() - 1 || picture.height() >= requested_.height() - 1;
    if (cutDown && (box.width() > requested_.width() || box.height() > requested_.height()))
        reload_->start();
}

void FilePreview::clear() {
    // Makes the result of a load still under way stale, so it cannot bring the old file back after
    // the clear.
    ++serial_;
    reload_->stop();
    file_.reset();
    loading_ = false;
    content_ = PreviewContent();
    image_->clear();
    text_->clear();
    name_->clear();
    setCurrentWidget(blank_);
}

bool FilePreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::Resize) fitName();
    return QStackedWidget::eventFilter(watched, event);
}

void FilePreview::fitName() {
    const QString& name = content_.name;
    const int width = name_->contentsRect().width();
    const QFontMetrics metrics(name_->font());
    // The rectangle is tall enough never to limit the lines, so only a word that cannot be broken
    // makes the result wider than asked. At width 100, a longest word of 140 gives 140 and the
    // name is cut in the middle; with words of at most 90 the full name is set and the label wraps
    // it.
    const bool wraps =
        metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, name).width() <= width;
    name_->setText(wraps ? name : metrics.elidedText(name, Qt::ElideMiddle, width));
}

void FilePreview::apply(PreviewContent content) {
    // Cleared before the switch, since reloadIfGrown returns early while a load is marked as
    // running.
    loading_ = false;
    content_ = std::move(content);
    switch (content_.kind) {
        case PreviewContent::Kind::image:
            fitImage();
            setCurrentWidget(image_);
            // The widget may have grown while this loaded.
            reloadIfGrown();
            break;
        case PreviewContent::Kind::text:
            text_->setPlainText(content_.text);
            setCurrentWidget(text_);
            break;
        case PreviewContent::Kind::icon: {
            FileIcons& icons = FileIcons::shared();
            const QIcon icon =
                content_.isFolder ? icons.folderIcon() : icons.typeIcon(content_.extension, false);
            icon_->setPixmap(icon.pixmap(QSize(64, 64), devicePixelRatioF()));
            // Needs content_ to be set already. If the label gets another width once its page is
            // laid out, the event filter fits the name again.
            fitName();
            setCurrentWidget(iconPage_);
            break;
        }
    }
    // A reload may already be waiting on the timer at this point, so isLoading() can still be true
    // in a slot connected to this signal.
    emit loaded();
}

void FilePreview::fitImage() {
    if (content_.image.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    // The stack's own size: a page that was never current has no size yet.
    const QSize box = size() * ratio;
    if (box.isEmpty()) return;
    // As large as the area allows, its proportions kept: a picture loaded
    // for a smaller area is stretched until the load at the new size lands.
    QImage fitted = content_.image;
    // A picture of 400 × 200 in a box of 800 × 600 becomes 800 × 400. The proportions are settled
    // here, which is why the scaling below may ignore them.
    const QSize filled = fitted.size().scaled(box, Qt::KeepAspectRatio);
    if (filled != fitted.size())
        fitted = fitted.scaled(filled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(fitted);
    // The pixmap is measured in device pixels: at a ratio of 2, 800 of them must cover 400 logical
    // pixels, or the picture would be drawn at twice its size.
    pixmap.setDevicePixelRatio(ratio);
    image_->setPixmap(pixmap);
}

void FilePreview::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    // Only the picture is fitted by hand here; the text view lays itself out, and the name follows
    // its label's resize.
    if (content_.kind != PreviewContent::Kind::image) return;
    fitImage();
    reloadIfGrown();
}

}  // namespace kel
