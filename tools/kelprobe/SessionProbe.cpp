// kelprobe session FILE: the saved session ("LastSession") of a
// preferences file, decoded and printed as JSON, or null when there is none
// or it does not decode.
#include <cstdio>

#include "app/list/SessionState.h"
#include "cli/CommandRegistry.h"

namespace kel::cli {
namespace {

int probeSession(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe session FILE\n");
        return 2;
    }
    auto preferences = Preferences::open(FilePath(args[0]));
    std::optional<SessionState> state = loadSessionState(*preferences);
    Json out = state ? state->toJson() : Json();
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
}

const Registration registration({"session", "FILE",
                                 "The saved session of a preferences file (JSON), or null.",
                                 probeSession});

}  // namespace
}  // namespace kel::cli
