// The rows of the changes tree: the comparison's folder tree (built on the
// pool per filtering, ComparisonModel::treeRoot), one row per folder with
// the short count of its changes as the name's badge and its total size
// change, and one row per change drawn as in the changes table. Six fixed
// columns: "name", "changes.change", "changes.sizeChange", "size", "date",
// "changes.previousPath". Cells come through ChangeCellRoles.h and the
// name's through FileTableRoles.h (ArtworkRole, BadgeRole).
//
// Inputs are coalesced like the table's (ChangeViewInputs.h): any number
// of updates within one pass of the event loop apply once. A new filtering
// drops the rows until its tree arrives (isWaiting), then resets them
// (reloaded asks the view to expand autoExpansion()); a new size unit
// repaints them.
//
// A folder row's item is its tree node; a change row's item is the number
// of its folder among the folders whose changes were handed out. The model
// holds the root, so nodes stay valid while the rows show them.
//
// Threading: main thread.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QPointer>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/history/ChangeViewInputs.h"
#include "app/model/ComparisonModel.h"
#include "model/SizeUnit.h"

namespace kel {

class ChangesTreeModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Column {
        nameColumn,
        changeColumn,
        sizeChangeColumn,
        sizeColumn,
        dateColumn,
        previousPathColumn,
        columnTotal
    };
    // Rows automatic expansion may open after each reload.
    static constexpr int kAutoExpandBudget = 200;

    ChangesTreeModel(ComparisonModel& comparison, QObject* parent = nullptr);

    static const std::string& columnIdentifier(int column);
    // The header's width of a column.
    static int columnWidth(int column);

    // Applied on the next pass of the event loop.
    void scheduleUpdate(SizeUnit unit);
    // While inactive (the tree is not on screen) new filterings build no
    // tree; becoming active catches up. Active when made.
    void setActive(bool active);

    ComparisonModel* comparison() const { return comparison_.data(); }
    // A filtering is applied and its tree is still being built.
    bool isWaiting() const { return waiting_; }
    // The folder node of a folder row; nullptr for a change row and the
    // invisible root.
    const ComparisonModel::TreeNode* node(const QModelIndex& index) const;
    bool isFolder(const QModelIndex& index) const;
    // The entry index of a change row; nothing for other rows.
    std::optional<int64_t> entryIndex(const QModelIndex& index) const;
    // The name a row shows (bytes): its folder's, or its change's.
    std::string name(const QModelIndex& index) const;
    // The entry indexes of the change rows among `indexes`, ascending and
    // once each; folder rows are left out.
    std::vector<int64_t> entryIndexes(const QModelIndexList& indexes) const;
    // The folders to expand, parents first: every top-level folder while
    // the budget lasts (each takes its number of children from it), and
    // inside a folder of at most 3 children its folders the same way.
    QModelIndexList autoExpansion(int budget = kAutoExpandBudget) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // New rows are in: the view expands autoExpansion().
    void reloaded();
    void waitingChanged();

  private:
    using Node = ComparisonModel::TreeNode;

    void applyPending();
    QVariant entryData(int64_t index, int column, int role) const;
    QVariant folderData(const Node& node, int column, int role) const;
    std::optional<FolderChange> folderTotal(const Node& node) const;
    void expandFrom(const QModelIndex& parent, int& budget, QModelIndexList& out) const;
    // The folder holding a change row, and the index of a folder's row.
    const Node* ownerOf(const QModelIndex& change) const;
    QModelIndex folderIndex(const Node* folder) const;

    QPointer<ComparisonModel> comparison_;
    ChangeViewInputs inputs_;
    ComparisonModel::TreePtr root_;
    int64_t appliedVersion_ = -1;
    bool waiting_ = false;
    bool active_ = true;
    // Where each folder handed out as an index sits: its parent and row.
    // Filled as the view asks for indexes, cleared with every reset.
    mutable std::unordered_map<const Node*, std::pair<const Node*, int>> placement_;
    // The folders whose change rows were handed out, numbered in order (a
    // change row's internal id is its folder's number, doubled, plus 1).
    mutable std::vector<const Node*> owners_;
    mutable std::unordered_map<const Node*, size_t> ownerNumbers_;
    // The row of each entry index handed out, to repaint it when its row is
    // read: its folder's number and its row.
    mutable std::unordered_map<int64_t, std::pair<size_t, int>> leaves_;
};

}  // namespace kel
