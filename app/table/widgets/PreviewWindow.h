// The preview window: one per process, a tool window over the main window
// built on the shared FilePreview. It shows the items of the layout that
// controls it (a PreviewController); Left and Right step through them and
// the title shows the item's name and its place ("a.jpg — 2 of 5"); a PDF
// shows "Page 1 of N" below its first page.
// Space and Escape close it; closing ends the layout's control, which
// stops the access held for the items.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/table/PreviewController.h"

namespace kel {

class FilePreview;
class FolderAccess;

class PreviewWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // The process's window, made on first use as a tool window of `over`.
    static PreviewWindow& shared(QWidget* over = nullptr);
    // Shows the window for `controller` (which takes control) when it is
    // hidden or shows another controller's items, else hides it.
    static void toggle(PreviewController& controller, QWidget* over);
    // Hooks a layout's `controller` up: its items are what `items` returns,
    // their files opened through `access` (none: no access is taken), and
    // this window shows the new items after each reload it controls.
    static void attach(PreviewController& controller, std::function<RowTargets()> items,
                       FolderAccess* access);
    // Reads a layout's selection: gives `read` what takes its targets.
    using ReadTargets = std::function<void(std::function<void(RowTargets)>)>;
    // `read` reads the selection's targets into `items` (what attach's
    // `items` returns), then the window toggles for `controller` over the
    // window of `view`. Nothing once `owner` (which holds the controller
    // and the items) or `view` is gone.
    static void toggleSelection(QObject* owner, QWidget* view, PreviewController& controller,
                                RowTargets& items, const ReadTargets& read);
    // A layout's selection changed: while the window shows `controller`'s
    // items, `read` reads the new selection's targets into `items` and the
    // window shows them. Nothing once `owner` is gone.
    static void followSelection(QObject* owner, PreviewController& controller, RowTargets& items,
                                const ReadTargets& read);
    // The layout of `controller` goes: the window hides when it shows its
    // items, and the control ends.
    static void release(PreviewController& controller);

    explicit PreviewWindow(QWidget* parent = nullptr, FilePreview* preview = nullptr);
    ~PreviewWindow() override;

    void open(PreviewController& controller);
    // The controller's items changed: show the first again.
    void itemsChanged();
    void step(int by);

    PreviewController* controller() const { return controller_; }
    int index() const { return index_; }
    FilePreview& preview() const { return *preview_; }
    // "a.jpg — 2 of 5"; the name alone for one item.
    static QString titleFor(const QString& name, int index, int count);
    // "Page 1 of 12" for a PDF, empty for anything else.
    QString pageText() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void showCurrent();

    PreviewController* controller_ = nullptr;
    FilePreview* preview_;
    QLabel* page_;
    int index_ = 0;
};

}  // namespace kel
