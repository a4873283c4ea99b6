/*
 * Checks how counts by file kind are cut down to the positive ones, ordered, totalled and joined
 * into one line of text, and that the display names line up with the kinds' raw values.
 */
#include <gtest/gtest.h>

#include "app/values/KindMix.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

TEST(KindMix, PositiveCountsLargestFirstWithTheirText) {
    const KindMix mix = KindMix::of({{FileKind::video, 12},
                                     {FileKind::image, 1204},
                                     {FileKind::text, 0},
                                     {FileKind::pdf, -3},
                                     {FileKind::audio, 12}});
    // Text at 0 and PDF at -3 are dropped, and the -3 doesn't lower the total: 1204 + 12 + 12 =
    // 1228. Video and audio tie at 12 and come out in the order given.
    const std::vector<std::pair<FileKind, int64_t>> expected{
        {FileKind::image, 1204}, {FileKind::video, 12}, {FileKind::audio, 12}};
    EXPECT_EQ(mix.counts, expected);
    EXPECT_EQ(mix.total(), 1228);
    EXPECT_EQ(mix.text(ValueFormatter(SizeUnit::automatic, "en_US")),
              "Images 1,204, Videos 12, Audio 12");
    EXPECT_EQ(mix.text(ValueFormatter(SizeUnit::automatic, "de_DE")),
              "Images 1.204, Videos 12, Audio 12");
    EXPECT_TRUE(KindMix::of({}).empty());
    EXPECT_TRUE(KindMix::of({{FileKind::text, 0}}).empty());
    EXPECT_EQ(KindMix::of({}).text(ValueFormatter(SizeUnit::automatic, "en_US")), "");
}

TEST(KindMix, DisplayNames) {
    const char* names[] = {"Other", "Images",       "Videos", "Audio",
                           "Text",  "Applications", "PDF",    "Folders"};
    // The raw value of a kind is its index into names, so that array must follow the raw values
    // and hold a name for each kind.
    for (FileKind kind : kAllFileKinds) EXPECT_EQ(kindDisplayName(kind), names[rawValue(kind)]);
}

}  // namespace
}  // namespace kel
