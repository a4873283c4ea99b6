/*
 * Keeps at most one window per id. A request either raises the open window or builds a new one
 * from its spec, fills it through a content factory and places it: at its saved frame if that can
 * be restored, else centred on a screen, and then over a parent window where the spec wants that.
 * Closing runs the other way: the window saves its frame and reports to the registry, which
 * forgets it, ends the verify session if it was that window's, and emits windowClosed. Content
 * factories run only for a new window, so anything meant for an open one must reach it by another
 * route.
 */
#include "app/shell/widgets/AuxiliaryWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/WhatsNew.h"
#include "app/shell/widgets/MoreAppsView.h"
#include "app/shell/widgets/WhatsNewView.h"

namespace kel {
namespace {

// How long after its first placing a window is still moved back over its parent when it changes
// size: a resize at 400 ms re-places it, one at 1200 ms leaves it where it is.
constexpr int kFollowContentMs = 1000;

// One auxiliary window: the content fills it; closing it saves its frame
// when it keeps one, tells the registry and deletes the window later.
class AuxiliaryWindow : public QWidget {
  public:
    AuxiliaryWindow(const AuxiliaryWindowSpec& spec, Preferences& preferences,
                    std::function<void()> closing)
        : QWidget(nullptr, Qt::Window),
          spec_(spec),
          preferences_(preferences),
          closing_(std::move(closing)) {
        setObjectName(QString::fromStdString(spec.id));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromStdString(spec.title));
        // CustomizeWindowHint turns off the default title bar buttons, so minimize and maximize
        // appear only if the spec adds them below.
        Qt::WindowFlags flags =
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (spec.minimizable) flags |= Qt::WindowMinimizeButtonHint;
        if (spec.resizable) flags |= Qt::WindowMaximizeButtonHint;
        setWindowFlags(flags);
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
    }

    void setContent(QWidget* content) {
        content->setParent(this);
        layout()->addWidget(content);
        if (!spec_.fitToContent) {
            resize(spec_.contentSize);
        } else {
            adjustSize();
        }
        if (!spec_.resizable) {
            // SetFixedSize ties the window to the layout's size hint: the user can't resize it,
            // yet it still grows or shrinks with its content. setFixedSize, in the other branch,
            // holds one size whatever the content asks.
            if (spec_.fitToContent)
                layout()->setSizeConstraint(QLayout::SetFixedSize);
            else
                setFixedSize(spec_.contentSize);
        } else if (spec_.minimumSize.isValid()) {
            setMinimumSize(spec_.minimumSize);
        }
    }

    // The frame kept for this window, when there is one and it applies.
    bool restoreFrame() {
        if (spec_.frameKey.empty()) return false;
        const std::optional<std::string> data = preferences_.data(spec_.frameKey);
        if (!data) return false;
        // Qt returns false for data it can't read, and the caller then places the window as if no
        // frame had been kept.
        return restoreGeometry(QByteArray::fromStdString(*data));
    }

    // Keeps the window over `parent` while its size settles.
    void followParent(QWidget* parent) {
        parent_ = parent;
        following_.start();
        place();
    }

    // Does nothing once the parent is gone. Without a screen, the position is worked out with no
    // available area given.
    void place() {
        if (!parent_) return;
        QScreen* screen = parent_->screen() ? parent_->screen() : QGuiApplication::primaryScreen();
        std::optional<QRect> available;
        if (screen) available = screen->availableGeometry();
        move(placeOverParent(frameGeometry().size(), parent_->frameGeometry(), available));
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The timer is invalid until followParent starts it, so windows that restored a frame or
        // were only centred are not moved here.
        if (parent_ && following_.isValid() && following_.elapsed() < kFollowContentMs) place();
    }

    void closeEvent(QCloseEvent* event) override {
        if (!spec_.frameKey.empty())
            preferences_.set(spec_.frameKey, PreferenceValue::data(saveGeometry().toStdString()));
        QWidget::closeEvent(event);
        if (event->isAccepted() && closing_) {
            // Moved out and cleared before the call, so a second close event can't report the same
            // window twice.
            auto closing = std::move(closing_);
            closing_ = nullptr;
            closing();
        }
    }

  private:
    AuxiliaryWindowSpec spec_;
    Preferences& preferences_;
    std::function<void()> closing_;
    QPointer<QWidget> parent_;
    QElapsedTimer following_;
};

// Uses the reference's screen, or the primary one without it. For a 400 by 300 frame on an
// available area of 1920 by 1040 at the origin, the top left corner lands at (760, 370).
void centreOnScreen(QWidget* window, QWidget* reference) {
    QScreen* screen =
        reference && reference->screen() ? reference->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(available.center());
    window->move(frame.topLeft());
}

QWidget* emptyContent() {
    return new QWidget;
}

}  // namespace

AuxiliaryWindows::AuxiliaryWindows(Preferences& preferences, Desktop& desktop,
                                   std::function<QWidget*()> mainWindow, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      desktop_(desktop),
      mainWindow_(std::move(mainWindow)),
      otherApps_(shippedOtherApps()) {}

AuxiliaryWindows::~AuxiliaryWindows() {
    // Deleting directly doesn't go through closeEvent: no frame is saved, windowClosed isn't
    // emitted, and windows_ isn't changed while the loop walks it. The verify view goes before its
    // session is closed.
    for (auto& [id, window] : windows_) delete window.data();
    if (verify_) verify_->close();
}

void AuxiliaryWindows::setVerifyFactories(VerifySessionFactory session, VerifyViewFactory view) {
    verifySession_ = std::move(session);
    verifyView_ = std::move(view);
}

void AuxiliaryWindows::setSchedules(ScheduleDirectory* directory, SchedulesViewFactory view) {
    schedules_ = directory;
    schedulesView_ = std::move(view);
}

QWidget* AuxiliaryWindows::window(const std::string& id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

// Counts windows built, not requests: open, raise, close and open again gives 2, as closing
// doesn't reset the count.
int AuxiliaryWindows::buildCount(const std::string& id) const {
    auto it = builds_.find(id);
    return it == builds_.end() ? 0 : it->second;
}

// Fills two lists in step, so the index chosen among the candidates also finds the widget: index 2
// means windows[2]. The main window, when there is one, goes first and is skipped in the loop so
// that it isn't listed twice.
QWidget* AuxiliaryWindows::chooseParent() const {
    std::vector<ParentCandidate> candidates;
    std::vector<QWidget*> windows;
    QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
    auto isAuxiliary = [this](QWidget* w) {
        for (const auto& [id, window] : windows_)
            if (window == w) return true;
        return false;
    };
    if (main) {
        windows.push_back(main);
        candidates.push_back(
            {true, main->isActiveWindow(), main->isVisible(), false, main->frameGeometry()});
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isWindow() || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            continue;
        windows.push_back(w);
        candidates.push_back(
            {false, w->isActiveWindow(), w->isVisible(), isAuxiliary(w), w->frameGeometry()});
    }
    const std::optional<size_t> chosen = chooseAuxiliaryParent(candidates);
    return chosen ? windows[*chosen] : nullptr;
}

QWidget* AuxiliaryWindows::openAuxiliaryWindow(const std::string& id,
                                               const ContentFactory& content) {
    if (QWidget* open = window(id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const std::optional<AuxiliaryWindowSpec> spec = auxiliaryWindowSpec(id);
    if (!spec) return nullptr;
    // Chosen before the new window exists; otherwise it would be among its own candidates.
    QWidget* parent = chooseParent();
    auto* window = new AuxiliaryWindow(*spec, preferences_, [this, id] { windowClosing(id); });
    window->addActions(windowActions_);
    ++builds_[id];
    // Registered before the content is built, so the close callback, which looks the window up by
    // id when called, can already find it. Once the window has closed, that callback finds nothing
    // and does nothing.
    windows_[id] = window;
    std::function<void()> close = [this, id] { closeAuxiliaryWindow(id); };
    QWidget* view = content ? content(close) : nullptr;
    // A factory that is missing or returns null still leaves a window, with an empty widget
    // inside.
    window->setContent(view ? view : emptyContent());
    if (!window->restoreFrame()) {
        centreOnScreen(window, parent);
        if (spec->overParent && parent && parent != window && parent->isVisible())
            window->followParent(parent);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void AuxiliaryWindows::closeAuxiliaryWindow(const std::string& id) {
    if (QWidget* open = window(id)) open->close();
}

void AuxiliaryWindows::windowClosing(const std::string& id) {
    // Erased before the signal, so a handler of windowClosed finds no window under this id and may
    // open a new one.
    windows_.erase(id);
    if (id == auxiliary::kVerify && verify_) {
        verify_->close();
        verify_.reset();
    }
    emit windowClosed(QString::fromStdString(id));
}

void AuxiliaryWindows::showWhatsNew() {
    const std::optional<WhatsNew::Release> release = WhatsNew::release(WhatsNew::currentVersion());
    // Without notes for the running version no window opens.
    if (!release) return;
    openAuxiliaryWindow(auxiliary::kWhatsNew, [this, release](std::function<void()> close) {
        auto* view = new WhatsNewView(*release, std::move(close));
        if (!otherApps_.apps.empty())
            view->setOtherApps(otherApps_, [this] { openMoreAppsWindow(); });
        return view;
    });
}

void AuxiliaryWindows::openIntroWindow() {
    openAuxiliaryWindow(auxiliary::kIntro, intro_);
}

void AuxiliaryWindows::openMoreAppsWindow() {
    openAuxiliaryWindow(auxiliary::kMoreApps, [this](std::function<void()> close) {
        return new MoreAppsView(otherApps_, desktop_, std::move(close));
    });
}

void AuxiliaryWindows::openVerifyWindow(AppModel& app, std::optional<ListID> list) {
    if (QWidget* open = window(auxiliary::kVerify); open && verify_) {
        // The open window keeps its model and its source; the list asked
        // for now is ignored.
        open->show();
        open->raise();
        return;
    }
    // The session must exist before the window is opened, because the content factory below reads
    // verify_ while openAuxiliaryWindow runs.
    verify_ = verifySession_ ? verifySession_(app, list) : nullptr;
    QPointer<AppModel> model(&app);
    openAuxiliaryWindow(auxiliary::kVerify, [this, model](std::function<void()>) -> QWidget* {
        if (!verify_ || !verifyView_ || !model) return nullptr;
        return verifyView_(*verify_, *model);
    });
}

void AuxiliaryWindows::openSchedulesWindow(std::optional<Uuid> selection, AppModel& app) {
    // If the window is already open its factory won't run, so the selection is also passed to the
    // directory; a new window gets it through the factory too.
    if (selection && schedules_) schedules_->requestSelection(*selection);
    QPointer<AppModel> model(&app);
    openAuxiliaryWindow(auxiliary::kSchedules,
                        [this, model, selection](std::function<void()>) -> QWidget* {
                            if (!schedulesView_ || !model) return nullptr;
                            return schedulesView_(selection, *model);
                        });
}

void AuxiliaryWindows::openSchedulesWindowForFolder(TrackedFolderID folder, AppModel& app) {
    // Without a directory there is no schedule to look up for the folder, so the window opens with
    // no selection.
    if (!schedules_) {
        openSchedulesWindow(std::nullopt, app);
        return;
    }
    openSchedulesWindow(scheduleForFolder(*schedules_, folder), app);
}

}  // namespace kel
