#include "app/shell/widgets/SettingsWindow.h"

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
        tabs_->addTab(tab.make ? tab.make() : new QWidget, tab.title);
        ids_.push_back(tab.id);
    }
    selectStoredTab();
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (selecting_ || index < 0 || index >= static_cast<int>(ids_.size())) return;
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

void SettingsWindow::selectStoredTab() {
    const std::string stored = preferences_.string(kTabKey).value_or(kDefaultTab);
    auto found = std::find(ids_.begin(), ids_.end(), stored);
    if (found == ids_.end()) return;  // an unknown tab: the current one stays
    selecting_ = true;
    tabs_->setCurrentIndex(static_cast<int>(found - ids_.begin()));
    selecting_ = false;
}

}  // namespace kel
