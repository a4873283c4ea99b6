// Turns the application model's three history sheet fields into sheets on
// screen: the compare picker (comparePickerFolder), the compare-with-folder
// sheet (compareWithSheet) and the unreadable folders sheet
// (unreadableSheet). A field that gets a value shows its sheet, made with
// that identifier; another identifier replaces the sheet, the same one
// leaves it; a field cleared by any writer closes it. A sheet that closes
// clears its field, but only while the field still holds that sheet's
// identifier: a replaced sheet that reports its close late never clears
// the request that replaced it.
//
// The presenter knows sheets only through its hooks, so it needs no widget:
// `open` makes and shows a sheet and hands back the object that stands for
// it; `close` takes one down (the sheet may report its close, late or not
// at all). A sheet reports a close it made itself through sheetClosed().
//
// Threading: main thread. The model outlives the presenter.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace kel {

class AppModel;

enum class HistorySheet : uint8_t { comparePicker, compareWith, unreadableFolders };

struct HistorySheetHooks {
    // Shows the sheet made with the raw identifier; null when none could
    // be made.
    std::function<QObject*(HistorySheet, int64_t id)> open;
    std::function<void(QObject* sheet)> close;
};

class HistorySheetsPresenter : public QObject {
    Q_OBJECT

  public:
    HistorySheetsPresenter(AppModel& app, HistorySheetHooks hooks, QObject* parent = nullptr);
    ~HistorySheetsPresenter() override;

    // Replaces the hooks and shows the sheets the fields ask for now.
    void setHooks(HistorySheetHooks hooks);

    // The sheet made with `id` has closed itself (its buttons, Escape).
    void sheetClosed(HistorySheet kind, int64_t id);

    // The sheet on screen for `kind` and its identifier, if any.
    QObject* shownSheet(HistorySheet kind) const;
    std::optional<int64_t> shownID(HistorySheet kind) const;

  private:
    struct Shown {
        std::optional<int64_t> id;
        QPointer<QObject> sheet;
    };
    std::optional<int64_t> fieldValue(HistorySheet kind) const;
    void clearField(HistorySheet kind);
    void follow(HistorySheet kind);

    AppModel& app_;
    HistorySheetHooks hooks_;
    std::array<Shown, 3> shown_;
};

}  // namespace kel
