/*
 * Model signals and replaced hooks lead to follow(), which compares a field with the record in
 * shown_ and opens or closes sheets through the hooks; sheetClosed() carries news the other way,
 * from sheet to field. Each kind has its own record, so one sheet never disturbs another kind's. A
 * record gives up its old sheet before a hook or setter runs, since either may call back at once.
 */
#include "app/history/HistorySheetsPresenter.h"

#include "app/model/AppModel.h"

namespace kel {

namespace {

// The enumerator's value is the index into shown_, so a new kind needs a larger array too.
size_t slot(HistorySheet kind) {
    return static_cast<size_t>(kind);
}

}  // namespace

HistorySheetsPresenter::HistorySheetsPresenter(AppModel& app, HistorySheetHooks hooks,
                                               QObject* parent)
    : QObject(parent), app_(app), hooks_(std::move(hooks)) {
    connect(&app_, &AppModel::comparePickerFolderChanged, this,
            [this] { follow(HistorySheet::comparePicker); });
    connect(&app_, &AppModel::compareWithSheetChanged, this,
            [this] { follow(HistorySheet::compareWith); });
    connect(&app_, &AppModel::unreadableSheetChanged, this,
            [this] { follow(HistorySheet::unreadableFolders); });
    // Fields set before construction sent their signal to nobody here, so they are followed once
    // now.
    setHooks(std::move(hooks_));
}

void HistorySheetsPresenter::setHooks(HistorySheetHooks hooks) {
    hooks_ = std::move(hooks);
    for (HistorySheet kind :
         {HistorySheet::comparePicker, HistorySheet::compareWith, HistorySheet::unreadableFolders})
        follow(kind);
}

HistorySheetsPresenter::~HistorySheetsPresenter() {
    // The sheets go with the window; nothing is written back.
    for (Shown& shown : shown_) shown.id.reset();
}

std::optional<int64_t> HistorySheetsPresenter::fieldValue(HistorySheet kind) const {
    switch (kind) {
        case HistorySheet::comparePicker:
            if (const auto& folder = app_.comparePickerFolder()) return folder->rawValue;
            return std::nullopt;
        case HistorySheet::compareWith:
            if (const auto& list = app_.compareWithSheet()) return list->rawValue;
            return std::nullopt;
        case HistorySheet::unreadableFolders:
            if (const auto& list = app_.unreadableSheet()) return list->rawValue;
            return std::nullopt;
    }
    return std::nullopt;
}

void HistorySheetsPresenter::clearField(HistorySheet kind) {
    switch (kind) {
        case HistorySheet::comparePicker:
            app_.setComparePickerFolder(std::nullopt);
            break;
        case HistorySheet::compareWith:
            app_.setCompareWithSheet(std::nullopt);
            break;
        case HistorySheet::unreadableFolders:
            app_.setUnreadableSheet(std::nullopt);
            break;
    }
}

void HistorySheetsPresenter::follow(HistorySheet kind) {
    Shown& shown = shown_[slot(kind)];
    const std::optional<int64_t> wanted = fieldValue(kind);
    // An equal identifier is not enough: the sheet may have been destroyed or never made, and then
    // it is opened again.
    if (wanted == shown.id && (!wanted || shown.sheet)) return;
    // The sheet on screen goes first; its close, reported now or later,
    // finds the field on another value and leaves it.
    if (QPointer<QObject> old = shown.sheet) {
        // Example: 9 replaces 7. A close report for 7 finds the record empty and the field on 9,
        // so it changes nothing.
        shown.sheet = nullptr;
        shown.id.reset();
        if (hooks_.close) hooks_.close(old);
    }
    shown.id = wanted;
    // Without an open hook the identifier is still recorded, and setHooks() opens the sheet later.
    if (wanted && hooks_.open) shown.sheet = hooks_.open(kind, *wanted);
}

void HistorySheetsPresenter::sheetClosed(HistorySheet kind, int64_t id) {
    Shown& shown = shown_[slot(kind)];
    // Emptied before the field is cleared, so the follow() this causes finds nothing wanted and
    // nothing shown, and calls no close hook.
    if (shown.id == id) {
        shown.id.reset();
        shown.sheet = nullptr;
    }
    // Only the request this sheet answered is withdrawn.
    if (fieldValue(kind) == id) clearField(kind);
}

QObject* HistorySheetsPresenter::shownSheet(HistorySheet kind) const {
    return shown_[slot(kind)].sheet;
}

std::optional<int64_t> HistorySheetsPresenter::shownID(HistorySheet kind) const {
    return shown_[slot(kind)].sheet ? shown_[slot(kind)].id : std::nullopt;
}

}  // namespace kel
