// The intro tour's eight pages: a hero page, six feature pages that each
// pair a short text with an animated picture, and a finish page that
// offers to choose the first folder to scan. The feature pages' texts are
// shown as they are; the hero and finish pages take no text from their
// records (their texts are IntroTexts.h's).
//
// Threading: any thread; the list is built once and never changed.
#pragma once

#include <string>
#include <vector>

namespace kel {

struct IntroPage {
    enum class Kind { feature, hero, finish };
    enum class Illustration { scan, tree, insights, duplicates, history, export_ };

    Kind kind = Kind::feature;
    // The picture of a feature page.
    Illustration illustration = Illustration::scan;
    // The short label above a feature page's title.
    std::string eyebrow;
    // The page's topic as a symbol name; carried, drawn by no view.
    std::string symbol;
    std::string title;
    std::string body;
    // Bullet points, in display order.
    std::vector<std::string> points;

    // The tour's pages in order (the index is the page number from 0).
    static const std::vector<IntroPage>& all();
    static int count() { return int(all().size()); }
};

}  // namespace kel
