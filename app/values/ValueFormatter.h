// The one formatter of cell values and byte counts the file table and the
// screens around it share. Texts follow one ICU locale and time zone (the
// user's: ICU's defaults when the formatter is made), never the process
// locale that Qt sets:
// - bytes in the unit of the "SizeFormat" setting (0 automatic, 1 bytes,
//   2 KB, 3 MB, 4 GB; any other number automatic), zero as a number ("0 KB"
//   with the automatic unit, "0 bytes" with bytes);
// - integers grouped ("2,024"), except the plain columns year, trackNumber,
//   level, duplicateGroup, heightDPI and widthDPI ("2024");
// - decimals with at most 2 fraction digits, dates as a medium date and a
//   short time, durations positional ("01:05", "01:00:05"), true as "✓" and
//   false as nothing.
//
// Threading: one instance per thread. shared() is the main thread's; its
// unit changes with setSizeUnit and holds for every later text. No lock:
// the paint path formats without waiting.
#pragma once

#include <unicode/datefmt.h>
#include <unicode/numfmt.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/ByteCountText.h"
#include "model/CellValue.h"
#include "model/Column.h"
#include "model/SizeUnit.h"
#include "platform/Preferences.h"

namespace kel {

class ValueFormatter {
  public:
    // `locale` an ICU locale name and `timeZone` an ICU zone identifier;
    // empty takes ICU's default.
    explicit ValueFormatter(SizeUnit unit, std::string_view locale = {},
                            std::string_view timeZone = {});
    ValueFormatter(const ValueFormatter&) = delete;
    ValueFormatter& operator=(const ValueFormatter&) = delete;

    // "SizeFormat" as a unit: numbers outside 0–4 (and an absent or
    // non-numeric value) are automatic.
    static SizeUnit sizeUnitSetting(const Preferences& preferences);
    static SizeUnit sizeUnitFromNumber(int64_t number);

    // The main thread's formatter, made with the standard preferences on
    // first use.
    static ValueFormatter& shared();
    // Made once: the first caller's preferences decide the starting unit.
    static void makeShared(const Preferences& preferences);

    SizeUnit unit() const { return bytes_.unit; }
    // Every later byte text is in `unit`.
    void setSizeUnit(SizeUnit unit) { bytes_.unit = unit; }

    // "12.3 MB", "−1.5 MB" (the minus sign, U+2212); 0 reads "0 KB" with
    // the automatic unit and "0 bytes" with the unit bytes.
    std::string byteCountText(int64_t bytes) const;

    // The display text of one column's value, UTF-8; empty for an absent
    // value. A value of another case than its column's type reads as its
    // own case does (text as itself, an int as digits, a double as a
    // decimal, a date as a date, a bool as "✓" or nothing).
    std::string text(const std::optional<CellValue>& value, ColumnID column) const;

    // A share as a percentage with 0 or 1 fraction digits ("37.5%").
    std::string percentText(double fraction) const;
    // A count with the locale's grouping ("1,204").
    std::string groupedText(int64_t value) const;

    // Seconds, already known to be finite and not negative, as "mm:ss", or
    // "hh:mm:ss" from 3600 s on (decided before rounding to whole seconds).
    static std::string durationText(double seconds);
    static bool isPlainIntegerColumn(ColumnID column);

  private:
    std::string generalText(const CellValue& value) const;
    std::string decimalText(double value) const;
    std::string dateText(TimePoint date) const;
    std::string integerText(int64_t value, bool plain) const;

    ByteCountText bytes_;
    std::unique_ptr<icu::NumberFormat> grouped_;
    std::unique_ptr<icu::NumberFormat> plain_;
    std::unique_ptr<icu::NumberFormat> decimal_;
    std::unique_ptr<icu::NumberFormat> percent_;
    std::unique_ptr<icu::DateFormat> dates_;
};

}  // namespace kel
