// kelvane insights LIST: the suggestion cards of a stored list (duplicates
// as last annotated, files not opened for years, photos without location,
// large files, empty files), each as its title and detail; --json prints
// the cards with their queries.
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/views/InsightsOfView.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "model/DateCoding.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "insights";
constexpr std::string_view kUsage = "LIST [--now ISO-DATE] [--library FILE] [--json]";

// Arguments are checked in full before the library is opened, so a usage error doesn't depend on
// the library. The cards are printed in the order Insights::derive returns them.
int runInsights(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        CommonOptions common;
        std::optional<std::string> listText;
        // Read once and replaced by --now when given, so that the view and derive() below judge
        // ages from the same instant.
        TimePoint now = TimePoint::now();
        auto operand = [&](const std::string& a) {
            // Used for plain arguments and for those after "--", so a second LIST is refused in
            // either place.
            if (listText) throw UsageError("one LIST only");
            listText = a;
        };
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--") {
                while (++i < args.size()) operand(args[i]);
                break;
            }
            if (takeCommonOption(common, args, i)) continue;
            if (args[i] == "--now") {
                now = dateValue("--now", optionValue(args, i));
            } else if (isOption(args[i])) {
                throw UsageError("unknown option " + args[i]);
            } else {
                operand(args[i]);
            }
        }
        if (!listText) throw UsageError("LIST is missing");

        // With `true` a missing library throws instead of giving null, so the store can be
        // dereferenced without a test.
        std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
        const KelvaneInfo info = listArgument(*store, *listText);
        ViewSpec view;
        view.list = info.id;
        view.now = now;
        std::vector<Insight> cards = Insights::derive(*store, view, now);
        // Tested before the empty case, so that a list without cards gives an empty array with
        // --json.
        if (common.json) {
            Json all = Json::array();
            for (const Insight& card : cards) all.push_back(card.toJson());
            printJson(all);
        } else if (cards.empty()) {
            std::printf("No suggestions for this list.\n");
        } else {
            // The blank line goes before each card except the first, so two cards are parted by
            // one and none follows the last.
            for (size_t i = 0; i < cards.size(); ++i)
                std::printf("%s%s\n  %s\n", i ? "\n" : "", shownText(cards[i].title).c_str(),
                            shownText(cards[i].detail).c_str());
        }
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --now ISO-DATE         Judges ages from this date (default: now).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane insights 3\n";

// Constructed at program start; it ties the name to runInsights, using the same kName and kUsage
// that runCommand gets.
const Registration registration({kName, kUsage,
                                 "Prints the suggestion cards of a list: duplicates, files not "
                                 "opened for years, photos without location, large and empty "
                                 "files.",
                                 runInsights, kHelp});

}  // namespace
}  // namespace kel::cli
