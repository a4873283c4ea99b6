// What the column header menu's commands do to the column layout store:
// hide and show columns, switch the check column, rename a column, choose,
// save and delete column sets (asking for the scope when a list or folder is
// open), hand an owner's columns back or out, and reset. The dialogs go
// through a ColumnPrompts; their completions act on the store's layout of
// the moment they are answered, and do nothing once these actions are gone.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/ColumnPrompts.h"
#include "app/list/HeaderMenuModel.h"

namespace kel {

class ColumnMenuActions : public QObject {
    Q_OBJECT

  public:
    // `store` outlives these actions.
    ColumnMenuActions(ColumnLayoutStore& store, QObject* parent = nullptr);

    void setPrompts(std::shared_ptr<ColumnPrompts> prompts) { prompts_ = std::move(prompts); }
    const std::shared_ptr<ColumnPrompts>& prompts() const { return prompts_; }

    void perform(const HeaderMenuCommand& command);

    void renameColumn(ColumnID column);
    void chooseColumnSet(const std::string& name);
    void promptSaveColumnSet();
    void resetColumns();
    void setCheckColumn(bool on);

    // The alerts as they are asked (public for the probes and tests).
    static ColumnAlert renameAlert(const ColumnLayout& layout, ColumnID column);
    // None when no owner is active (the set is used for all lists at once).
    static std::optional<ColumnAlert> scopeAlert(const ColumnLayoutStore& store,
                                                 const std::string& name);
    static ColumnAlert saveAlert(const ColumnLayoutStore& store);

  private:
    ColumnLayoutStore& store_;
    std::shared_ptr<ColumnPrompts> prompts_;
};

}  // namespace kel
