// The second caption line under a picture of a file, on contact sheets and
// in the gallery (the first line is the file's name). Its parts, joined by
// ", ":
//   1. the `dimensions` cell, when it is non-empty text;
//   2. for a video only, the `duration` cell when it is a number above 0:
//      rounded to whole seconds (halves away from zero) as "m:ss", or as
//      "h:mm:ss" when the unrounded value is 3600 or more;
//   3. the `dateTimeOriginal` cell as the locale's medium date, no time;
//   4. only when none of those gave a part: the size, in the formatter's
//      unit (ByteCountText with the locale's separators).
// A record with none of these gets an empty line.
//
// A plain value; safe to share between threads (each call makes its own
// ICU formatter).
#pragma once

#include <string>

#include "model/ByteCountText.h"
#include "model/FileRecord.h"
#include "model/SizeUnit.h"

namespace kel {

class CaptionFormatter {
  public:
    // `locale` is an ICU locale name and `timeZone` an IANA name; empty
    // means ICU's default locale and the current time zone.
    explicit CaptionFormatter(SizeUnit unit = SizeUnit::automatic, std::string locale = {},
                              std::string timeZone = {});

    SizeUnit sizeUnit() const { return bytes_.unit; }
    std::string caption(const FileRecord& record) const;

    // "1:05", "59:59", "1:02:05": `seconds` is rounded to whole seconds and
    // shown with hours only when the unrounded value is 3600 or more.
    static std::string durationText(double seconds);

  private:
    std::string dateText(double millisecondsSinceEpoch) const;

    ByteCountText bytes_;
    std::string locale_;
    std::string timeZone_;
};

}  // namespace kel
