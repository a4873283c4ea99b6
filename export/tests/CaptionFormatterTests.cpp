/*
 * Checks the one-line detail caption built for a record. Each case sets only the values it gives,
 * and the expected text joins dimensions, duration and date in that order with commas. The size
 * shows only in the cases where none of those three does.
 */
#include <gtest/gtest.h>

#include "export/contact/CaptionFormatter.h"
#include "export/tests/ExportTestRecords.h"
#include "model/TimePoint.h"

namespace kel {
namespace {

struct CaptionCase {
    const char* what;
    FileKind kind;
    std::optional<std::string> dimensions;
    std::optional<double> duration;
    std::optional<double> takenSeconds;  // since the epoch
    std::optional<int64_t> size;
    SizeUnit unit;
    const char* expected;
};

TEST(CaptionFormatter, DetailLines) {
    // The hour form is not chosen from the rounded seconds: 3599.6 rounds to 3600 but is still
    // below an hour, so it reads "60:00". 3725.4 is past the hour and reads "1:02:05".
    const CaptionCase cases[] = {
        {"long video", FileKind::video, {}, 3725.4, {}, 900, SizeUnit::automatic, "1:02:05"},
        {"short video", FileKind::video, {}, 65, {}, 900, SizeUnit::automatic, "1:05"},
        {"almost an hour", FileKind::video, {}, 3599.6, {}, 900, SizeUnit::automatic, "60:00"},
        {"zero-length video", FileKind::video, {}, 0, {}, {}, SizeUnit::automatic, ""},
        {"zero-length video with size",
         FileKind::video,
         {},
         0,
         {},
         5'000'000,
         SizeUnit::mb,
         "5 MB"},
        {"audio keeps its duration to itself",
         FileKind::audio,
         {},
         200,
         {},
         2'500'000,
         SizeUnit::kb,
         "2,500 KB"},
        {"photo with a date",
         FileKind::image,
         "4000 \u00d7 3000",
         {},
         1709596800,
         10,
         SizeUnit::automatic,
         "4000 \u00d7 3000, Mar 5, 2024"},
        {"video with everything", FileKind::video, "1920 \u00d7 1080", 65, 1709596800, 10,
         SizeUnit::automatic, "1920 \u00d7 1080, 1:05, Mar 5, 2024"},
        {"size only", FileKind::image, {}, {}, {}, 2'500'000, SizeUnit::mb, "2.5 MB"},
        {"empty dimensions", FileKind::image, "", {}, {}, 1234, SizeUnit::bytes, "1,234 bytes"},
        {"nothing", FileKind::other, {}, {}, {}, {}, SizeUnit::automatic, ""},
    };
    for (const CaptionCase& c : cases) {
        FileRecord record = testing::fileRecord("/photos/x.jpg", c.size, c.kind);
        // An unset optional leaves the value out of the record altogether. Empty dimensions and a
        // zero duration are stored, yet add nothing to the caption either.
        if (c.dimensions) record.values.set(ColumnID::dimensions, CellValue::text(*c.dimensions));
        if (c.duration) record.values.set(ColumnID::duration, CellValue::real(*c.duration));
        if (c.takenSeconds)
            record.values.set(ColumnID::dateTimeOriginal,
                              CellValue::date(TimePoint::fromUnixSeconds(*c.takenSeconds)));
        // Locale and zone are fixed because the text depends on both: 1709596800 is midnight UTC
        // on Mar 5, 2024, so a zone west of it would give Mar 4.
        EXPECT_EQ(CaptionFormatter(c.unit, "en_US", "UTC").caption(record), c.expected) << c.what;
    }
}

// Every duration in the table above is stored as a real, so this covers one stored as an integer.
TEST(CaptionFormatter, IntegerDurationsCount) {
    FileRecord record = testing::fileRecord("/v.mp4", {}, FileKind::video);
    record.values.set(ColumnID::duration, CellValue::integer(7));
    EXPECT_EQ(CaptionFormatter(SizeUnit::automatic, "en_US", "UTC").caption(record), "0:07");
}

}  // namespace
}  // namespace kel
