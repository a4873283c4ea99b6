// kelprobe query-normalize JSON: reads a query leniently and prints its
// canonical JSON, or the reading error.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/FileQuery.h"

namespace kel::cli {
namespace {

int probeQueryNormalize(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe query-normalize JSON\n");
        return 2;
    }
    Json out = Json::object();
    try {
        FileQuery query = FileQuery::fromJson(parseJson(args[0]));
        out["query"] = query.toJson();
    } catch (const DecodingError& e) {
        out["error"] = e.what();
        std::printf("%s\n", out.dump(2).c_str());
        return 1;
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration({"query-normalize", "JSON",
                                 "Reads a query (lenient form) and prints its canonical JSON.",
                                 probeQueryNormalize});

}  // namespace
}  // namespace kel::cli
