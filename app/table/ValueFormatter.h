// The one formatter of cell values the file table and the screens around
// it share. For now its byte counts: the export's byte-count text in the
// unit of the "SizeFormat" setting (0 automatic, 1 bytes, 2 KB, 3 MB, 4 GB;
// any other number automatic), read once when the formatter is made, with
// the separators of ICU's default locale.
//
// A plain value; safe to share between threads once made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/ByteCountText.h"
#include "model/CellValue.h"
#include "model/Column.h"
#include "platform/Preferences.h"

namespace kel {

class ValueFormatter {
  public:
    explicit ValueFormatter(SizeUnit unit);

    // "SizeFormat" as a unit: numbers outside 0–4 (and an absent or
    // non-numeric value) are automatic.
    static SizeUnit sizeUnitSetting(const Preferences& preferences);
    static SizeUnit sizeUnitFromNumber(int64_t number);

    // The formatter made with the standard preferences on first use.
    static const ValueFormatter& shared();
    // Made once: the first caller's preferences decide the unit.
    static void makeShared(const Preferences& preferences);

    SizeUnit unit() const { return bytes_.unit; }
    // "12.3 MB"; 0 with the automatic unit is "Zero KB".
    std::string byteCountText(int64_t bytes) const { return bytes_.string(bytes); }

    // The display text of one column's value, UTF-8; empty for an absent
    // value. For now bytes go through byteCountText and everything else is
    // the value's plain text form.
    std::string text(const std::optional<CellValue>& value, ColumnID column) const;

  private:
    ByteCountText bytes_;
};

}  // namespace kel
