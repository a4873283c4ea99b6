/*
 * Runs the one preview window and hands it from one layout's controller to another. A toggle reads
 * the selection into the layout's items and then opens the window, which begins control and shows
 * item 0; later selection changes reload the controller, whose hook from attach() brings the
 * window back to its first item. controller_ is set only while the window is in use: hiding it, by
 * whatever route, ends control and clears the pointer. Selections may be read asynchronously, so
 * the callbacks check that their owner still lives before they touch its data.
 */
#include "app/table/widgets/PreviewWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "app/model/LocaleNumber.h"
#include "app/table/widgets/FilePreview.h"

namespace kel {

PreviewWindow& PreviewWindow::shared(QWidget* over) {
    static QPointer<PreviewWindow> window;
    // The window dies with its parent, which clears the QPointer, and the next call makes a new
    // one. `over` counts only when a window is made.
    if (!window) window = new PreviewWindow(over);
    return *window;
}

void PreviewWindow::toggle(PreviewController& controller, QWidget* over) {
    PreviewWindow& window = shared(over);
    if (window.isVisible() && window.controller_ == &controller) {
        window.hide();
        return;
    }
    window.open(controller);
}

void PreviewWindow::attach(PreviewController& controller, std::function<RowTargets()> items,
                           FolderAccess* access) {
    controller.items = std::move(items);
    if (access)
        controller.access = [access](const std::vector<FilePath>& urls,
                                     const std::vector<std::optional<FilePath>>& roots) {
            return std::make_unique<ScopedAccess>(urls, roots, *access);
        };
    controller.reloaded = [&controller] {
        PreviewWindow& window = PreviewWindow::shared();
        // The window may have passed to another controller by now, so a reload of this one must
        // not reset it.
        if (window.controller() == &controller) window.itemsChanged();
    };
}

void PreviewWindow::toggleSelection(QObject* owner, QWidget* view, PreviewController& controller,
                                    RowTargets& items, const ReadTargets& read) {
    QPointer<QObject> alive(owner);
    QPointer<QWidget> shown(view);
    read([alive, shown, &controller, &items](RowTargets targets) {
        // `controller` and `items` are references into the owner, so its life is checked before
        // either is used.
        if (!alive || !shown) return;
        items = std::move(targets);
        toggle(controller, shown->window());
    });
}

void PreviewWindow::followSelection(QObject* owner, PreviewController& controller,
                                    RowTargets& items, const ReadTargets& read) {
    // isControlling() is asked first, so a layout that previews nothing does not create the window
    // through shared().
    if (!controller.isControlling() || !shared().isVisible()) return;
    QPointer<QObject> alive(owner);
    read([alive, &controller, &items](RowTargets targets) {
        // Control may have ended while the selection was being read; reloading then would serve a
        // closed preview.
        if (!alive || !controller.isControlling()) return;
        items = std::move(targets);
        controller.reload();
    });
}

void PreviewWindow::release(PreviewController& controller) {
    if (!controller.isControlling()) return;
    PreviewWindow& window = shared();
    // Only the controller on show hides the window; another layout's preview stays open.
    if (window.controller() == &controller) window.hide();
    controller.endControl();
}

PreviewWindow::PreviewWindow(QWidget* parent, FilePreview* preview)
    : QWidget(parent, Qt::Tool), preview_(preview ? preview : new FilePreview(this)) {
    setObjectName("previewWindow");
    setAccessibleName("Preview");
    // A preview passed in may have another parent or none; from here on this window owns it.
    preview_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_, 1);
    page_ = new QLabel(this);
    page_->setObjectName("previewPage");
    page_->setAlignment(Qt::AlignCenter);
    page_->setContentsMargins(0, 4, 0, 6);
    page_->hide();
    layout->addWidget(page_);
    // The page count is known only once the file has loaded, so the label is filled in here rather
    // than in showCurrent().
    connect(preview_, &FilePreview::loaded, this, [this] {
        page_->setText(pageText());
        page_->setVisible(!page_->text().isEmpty());
    });
    resize(kWidth, kHeight);
}

PreviewWindow::~PreviewWindow() {
    if (controller_) controller_->endControl();
}

QString PreviewWindow::titleFor(const QString& name, int index, int count) {
    if (count <= 1) return name;
    return QString("%1 \u2014 %2 of %3").arg(name).arg(index + 1).arg(count);
}

QString PreviewWindow::pageText() const {
    const int64_t pages = preview_->content().pageCount;
    if (pages <= 0) return {};
    return QString("Page 1 of %1").arg(QString::fromStdString(localeGroupedNumber(pages)));
}

void PreviewWindow::open(PreviewController& controller) {
    // The former layout loses control before its pointer is overwritten, as hideEvent() could no
    // longer reach it afterwards.
    if (controller_ && controller_ != &controller) controller_->endControl();
    // Set before control begins, so that a reload from then on finds this controller as the
    // window's own.
    controller_ = &controller;
    index_ = 0;
    if (!isVisible() && parentWidget()) {
        // Over the middle of the window it previews for.
        const QRect over = parentWidget()->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // The preview loads at its own size: lay it out before the first load.
    layout()->activate();
    controller.beginControl();
    showCurrent();
}

void PreviewWindow::itemsChanged() {
    index_ = 0;
    showCurrent();
}

void PreviewWindow::step(int by) {
    if (!controller_ || controller_->urls().empty()) return;
    const int count = int(controller_->urls().size());
    // Steps stop at the ends instead of wrapping: with 5 items, Right at index 4 stays at 4.
    index_ = std::clamp(index_ + by, 0, count - 1);
    showCurrent();
}

void PreviewWindow::showCurrent() {
    const std::optional<FilePath> item = controller_ ? controller_->item(index_) : std::nullopt;
    if (!item) {
        preview_->clear();
        setWindowTitle("Preview");
        return;
    }
    // Hidden until the new file has loaded, so the previous PDF's page count does not stand under
    // it.
    page_->hide();
    preview_->showFile(*item);
    setWindowTitle(
        titleFor(QString::fromStdString(item->name()), index_, int(controller_->urls().size())));
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped because arrow keys can carry it, as they do on macOS; otherwise
    // they would not count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Left:
                return step(-1);
            case Qt::Key_Right:
                return step(1);
            case Qt::Key_Space:
            case Qt::Key_Escape:
                hide();
                return;
            default:
                break;
        }
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (controller_) controller_->endControl();
    // With no controller, step() does nothing, and the next toggle opens the window instead of
    // hiding it.
    controller_ = nullptr;
}

}  // namespace kel
