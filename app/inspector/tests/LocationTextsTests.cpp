// The place's texts are the same in every locale, and the link carries only
// the shortest exact form of each coordinate.
#include <gtest/gtest.h>

#include <clocale>

#include "app/inspector/LocationTexts.h"

namespace kel {
namespace {

TEST(LocationTexts, CoordinatesAndLinkIgnoreTheLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A locale the system lacks leaves the C locale, which must give
        // the same texts anyway.
        std::setlocale(LC_ALL, locale);
        EXPECT_EQ(coordinateText(48.858370, 2.294481), "48.85837, 2.29448") << locale;
        EXPECT_EQ(coordinateText(-33.8568, 151.2153), "-33.85680, 151.21530") << locale;
        EXPECT_EQ(openStreetMapLink(48.858370, 2.294481),
                  "https://www.openstreetmap.org/?mlat=48.85837&mlon=2.294481#map=16/48.85837/"
                  "2.294481")
            << locale;
        EXPECT_EQ(shortestNumberText(0.1), "0.1");
        EXPECT_EQ(shortestNumberText(-12), "-12");
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace kel
