/*
 * Checks the plural display name of each file kind and that looking up the name gives the kind
 * back.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "model/FileKindNames.h"

namespace kel {
namespace {

TEST(FileKindNames, EachKindHasOnePluralNameThatReadsBackAsTheKind) {
    struct Case {
        FileKind kind;
        const char* plural;
    } cases[] = {
        {FileKind::other, "Other"},  {FileKind::image, "Images"},
        {FileKind::video, "Videos"}, {FileKind::audio, "Audio"},
        {FileKind::text, "Text"},    {FileKind::application, "Applications"},
        {FileKind::pdf, "PDF"},      {FileKind::folder, "Folders"},
    };
    // A kind added to kAllFileKinds stops the test here until the table has a row for it.
    ASSERT_EQ(std::size(cases), kAllFileKinds.size());
    for (const Case& c : cases) {
        EXPECT_EQ(fileKindPluralName(c.kind), c.plural);
        EXPECT_EQ(fileKindNamed(c.plural), c.kind) << c.plural;
    }
}

}  // namespace
}  // namespace kel
