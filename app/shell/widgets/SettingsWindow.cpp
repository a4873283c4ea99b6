/*
 * Builds one scrolling page per table entry, sizes the window to the tallest content and keeps the
 * current tab in step with a stored preference. The identifiers in ids_ run parallel to the tab
 * widget's indices, which is how an index becomes an identifier and back. A selection that comes
 * from the preference is marked with a flag, so the change handler doesn't write it back. Placing
 * the window over its parent first settles the size, because the position is worked out from the
 * resulting frame.
 */
#include "app/shell/widgets/SettingsWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/AuxiliaryWindowSettings.h"

namespace kel {

SettingsWindow::SettingsWindow(Preferences& preferences, const std::vector<SettingsTab>& tabs,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), preferences_(preferences), tabs_(new QTabWidget(this)) {
    setObjectName("settings");
    setWindowTitle("Settings");
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    for (const SettingsTab& tab : tabs) {
        // A page taller than the window (a larger font, a small screen)
        // scrolls inside it.
        auto* scroll = new QScrollArea(tabs_);
        scroll->setObjectName("settingsPage");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A tab without a factory still gets an empty page, so that its index and its entry in
        // ids_ stay aligned.
        scroll->setWidget(tab.make ? tab.make() : new QWidget);
        tabs_->addTab(scroll, tab.icon, tab.title);
        ids_.push_back(tab.id);
        tallest_ = std::max(tallest_, tab.height);
    }
    selectStoredTab();
    fitToTabs(QGuiApplication::primaryScreen());
    // Connected after the first selection: adding the first tab makes it current, and that must
    // not overwrite the stored tab.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(ids_.size())) return;
        if (selecting_) return;
        preferences_.set(kTabKey, PreferenceValue(ids_[static_cast<size_t>(index)]));
    });
}

std::string SettingsWindow::currentTab() const {
    const int index = tabs_->currentIndex();
    if (index < 0 || index >= static_cast<int>(ids_.size())) return {};
    return ids_[static_cast<size_t>(index)];
}

void SettingsWindow::showEvent(QShowEvent* event) {
    selectStoredTab();
    QWidget::showEvent(event);
}

void SettingsWindow::fitToTabs(QScreen* screen) {
    // Without a height from the tabs, the size given by the constructor stays and the window
    // remains resizable.
    if (tallest_ <= 0) return;
    // The tallest content plus the tab bar and the frame around the pages,
    // no larger than the screen's free area.
    const QMargins margins = layout()->contentsMargins();
    const int chrome = tabs_->tabBar()->sizeHint().height() +
                       2 * tabs_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    QSize size(kContentWidth + margins.left() + margins.right(),
               tallest_ + chrome + margins.top() + margins.bottom());
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    setFixedSize(size);
}

void SettingsWindow::placeOver(QWidget* parent) {
    QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    fitToTabs(screen);
    std::optional<QRect> available;
    if (screen) available = screen->availableGeometry();
    if (parent && parent->isVisible()) {
        move(placeOverParent(frameGeometry().size(), parent->frameGeometry(), available));
    } else if (available) {
        // Without a visible parent, the frame already centred on the screen stands in for the
        // parent's.
        QRect frame = frameGeometry();
        frame.moveCenter(available->center());
        move(placeOverParent(frame.size(), frame, available));
    }
}

void SettingsWindow::selectStoredTab() {
    const std::string stored = preferences_.string(kTabKey).value_or(kDefaultTab);
    auto found = std::find(ids_.begin(), ids_.end(), stored);
    if (found == ids_.end()) return;  // an unknown tab: the current one stays
    // The change signal is emitted inside setCurrentIndex, so holding the flag across that one
    // call is enough.
    selecting_ = true;
    tabs_->setCurrentIndex(static_cast<int>(found - ids_.begin()));
    selecting_ = false;
}

}  // namespace kel
