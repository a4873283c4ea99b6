/*
 * Builds the tour's pages once, as plain records in display order. Two helpers fill them in: one
 * for feature pages, which carry text and a picture, and one for the pages that carry only their
 * kind. Callers share the one list by reference, and count() is taken from it, so adding or moving
 * a record changes both the page numbers and the total.
 */
#include "app/onboarding/IntroPage.h"

namespace kel {
namespace {

// The four texts have the same type, so swapping two of them at a call still compiles; keep to the
// order eyebrow, symbol, title, body. They are taken by value so that each can be moved into the
// page instead of copied again.
IntroPage featurePage(IntroPage::Illustration illustration, std::string eyebrow, std::string symbol,
                      std::string title, std::string body, std::vector<std::string> points) {
    IntroPage page;
    page.kind = IntroPage::Kind::feature;
    page.illustration = illustration;
    page.eyebrow = std::move(eyebrow);
    page.symbol = std::move(symbol);
    page.title = std::move(title);
    page.body = std::move(body);
    page.points = std::move(points);
    return page;
}

// Everything but the kind keeps its default, so the texts are empty and the illustration still
// reads `scan`. Check the kind before using the illustration.
IntroPage plainPage(IntroPage::Kind kind) {
    IntroPage page;
    page.kind = kind;
    return page;
}

}  // namespace

const std::vector<IntroPage>& IntroPage::all() {
    using I = IntroPage::Illustration;
    // Built on the first call; the language makes that initialisation safe when several threads
    // arrive at once, and being const the list needs no lock afterwards. The hero comes first and
    // the finish page last because position alone sets the order. Texts split over several lines
    // are joined by the compiler with nothing in between, so the space at the end of a piece has
    // to stay.
    static const std::vector<IntroPage> pages = {
        plainPage(Kind::hero),
        featurePage(
            I::scan, "Scan", "plus.viewfinder", "Every file, with every detail",
            "Drop a folder, a drive or a few files. The list fills in as the scan runs.",
            {"Hundreds of thousands of files without a wait",
             "Photo, video and audio details, GPS and EXIF", "Checksums when you need them"}),
        featurePage(I::tree, "Tree", "list.bullet.indent", "See the shape of your folders",
                    "Folders show what they hold and how much space they take. Step into one "
                    "with a double-click.",
                    {"List, Tree, Grouped and Gallery", "Share of parent and kind bars",
                     "A breadcrumb to step back out"}),
        featurePage(
            I::insights, "Insights", "chart.bar.xaxis", "Answers at a glance",
            "Totals, charts and suggestions for whatever the list shows. Click a bar to "
            "see its files.",
            {"What takes the space, and how old it is",
             "Files not opened in years, photos without location", "Choose the sections you want"}),
        featurePage(I::duplicates, "Duplicates", "square.on.square", "Find true copies, free space",
                    "Files are compared by their contents, so only real duplicates are found.",
                    {"Keep the newest, the oldest, or the one you choose",
                     "See how much space you get back", "Nothing moves until you confirm"}),
        featurePage(I::history, "History", "clock.arrow.circlepath", "Every scan, remembered",
                    "Scan a folder again to see what was added, removed, changed or moved since "
                    "last time.",
                    {"Compare any two scans", "Check a folder against its backup",
                     "Each file's history in the inspector"}),
        featurePage(I::export_, "Share", "square.and.arrow.up", "Filter, then share",
                    "Rules on any column, smart filters, new lists from what you picked, and "
                    "exports in every format.",
                    {"Excel, CSV, PDF, HTML, JSON and Markdown", "Columns for each list",
                     "Command-line actions and schedules"}),
        plainPage(Kind::finish),
    };
    return pages;
}

}  // namespace kel
