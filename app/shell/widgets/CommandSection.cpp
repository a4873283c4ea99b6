#include "app/shell/widgets/CommandSection.h"

#include <QKeySequence>

#include "app/window/widgets/MenuBuilder.h"

namespace kel {

CommandSection::CommandSection(QMenu* menu, std::function<MenuModel()> build, QObject* parent)
    : QObject(parent), menu_(menu), end_(new QAction(menu)), build_(std::move(build)) {
    end_->setVisible(false);
    menu->addAction(end_);
    menu->setToolTipsVisible(true);
    refresh();
}

void CommandSection::refresh() {
    if (!menu_) return;
    const MenuModel model = build_();
    bool sameShape = model.size() == kinds_.size();
    for (size_t i = 0; sameShape && i < model.size(); ++i) sameShape = model[i].kind == kinds_[i];
    if (sameShape)
        update(model);
    else
        rebuild(model);
    runs_.clear();
    for (const MenuEntry& entry : model) runs_.push_back(entry.run);
}

void CommandSection::rebuild(const MenuModel& model) {
    for (QAction* action : actions_) {
        menu_->removeAction(action);
        // A submenu's action belongs to its menu.
        if (QMenu* sub = action->menu())
            delete sub;
        else
            delete action;
    }
    actions_.clear();
    kinds_.clear();
    for (size_t i = 0; i < model.size(); ++i) {
        const MenuEntry& entry = model[i];
        QAction* action = nullptr;
        if (entry.kind == MenuEntry::Kind::separator) {
            action = new QAction(menu_);
            action->setSeparator(true);
        } else if (entry.kind == MenuEntry::Kind::submenu) {
            QMenu* sub = buildMenu(entry.children, menu_);
            action = sub->menuAction();
        } else {
            action = new QAction(menu_);
            if (!entry.shortcut.empty())
                action->setShortcuts(QKeySequence::listFromString(
                    QString::fromStdString(entry.shortcut), QKeySequence::PortableText));
            connect(action, &QAction::triggered, this, [this, i] { run(i); });
        }
        menu_->insertAction(end_, action);
        actions_.push_back(action);
        kinds_.push_back(entry.kind);
    }
    update(model);
}

void CommandSection::update(const MenuModel& model) {
    for (size_t i = 0; i < model.size(); ++i) {
        const MenuEntry& entry = model[i];
        QAction* action = actions_[i];
        if (entry.kind == MenuEntry::Kind::separator) continue;
        const QString title = QString::fromStdString(entry.title);
        if (action->text() != title) action->setText(title);
        action->setEnabled(entry.enabled);
        if (entry.kind == MenuEntry::Kind::submenu) {
            action->setToolTip(QString::fromStdString(entry.toolTip));
            refillMenu(action->menu(), entry.children);
            continue;
        }
        action->setCheckable(entry.checkable);
        if (entry.checkable) action->setChecked(entry.checked);
        const QString tip = QString::fromStdString(entry.toolTip);
        action->setToolTip(tip.isEmpty() ? title : tip);
        action->setStatusTip(tip);
    }
}

void CommandSection::run(size_t index) {
    if (index >= runs_.size() || !runs_[index]) return;
    // A copy: the handler may change the model, which refreshes runs_.
    const std::function<void()> handler = runs_[index];
    handler();
}

}  // namespace kel
