#include "app/shell/widgets/SettingsWindow.h"

#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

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
        tabs_->addTab(tab.make ? tab.make() : new QWidget, tab.icon, tab.title);
        ids_.push_back(tab.id);
        heights_.push_back(tab.height);
    }
    selectStoredTab();
    fitToTab(tabs_->currentIndex());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(ids_.size())) return;
        fitToTab(index);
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

void SettingsWindow::fitToTab(int index) {
    if (index < 0 || index >= static_cast<int>(heights_.size())) return;
    const int height = heights_[static_cast<size_t>(index)];
    if (height <= 0) return;
    // The content's size plus the tab bar and the frame around the pages.
    const QMargins margins = layout()->contentsMargins();
    const int chrome = tabs_->tabBar()->sizeHint().height() +
                       2 * tabs_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    resize(kContentWidth + margins.left() + margins.right(),
           height + chrome + margins.top() + margins.bottom());
}

void SettingsWindow::selectStoredTab() {
    const std::string stored = preferences_.string(kTabKey).value_or(kDefaultTab);
    auto found = std::find(ids_.begin(), ids_.end(), stored);
    if (found == ids_.end()) return;  // an unknown tab: the current one stays
    selecting_ = true;
    tabs_->setCurrentIndex(static_cast<int>(found - ids_.begin()));
    selecting_ = false;
}

}  // namespace kel
