// kelprobe namekey: the name sort keys of the given names, in key order.
#include <algorithm>
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/Text.h"
#include "store/format/NameSortKey.h"

namespace kel::cli {
namespace {

// Prints names with their sort keys, in the order of those keys. probeNameKey first collects the
// kind and the names, then computes one key per name, sorts the pairs and writes them as JSON. hex
// makes the key bytes printable, two digits a byte with the high half first, so the byte 79
// becomes 4F.
std::string hex(const NameSortKey::Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int probeNameKey(const Arguments& args) {
    NameSortKey::Kind kind = NameSortKey::Kind::v2;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        // --kind counts as an option only when a word follows it; as the last argument it is taken
        // as a name.
        if (args[i] == "--kind" && i + 1 < args.size()) {
            auto k = NameSortKey::kindFromRawValue(args[++i]);
            if (!k) {
                std::fprintf(stderr, "kelprobe namekey: unknown kind '%s' (v2 or icu)\n",
                             args[i].c_str());
                return 2;
            }
            kind = *k;
        } else {
            names.push_back(args[i]);
        }
    }
    std::vector<std::pair<NameSortKey::Bytes, std::string>> keyed;
    for (const std::string& n : names) keyed.emplace_back(NameSortKey::key(n, kind), n);
    // Only the keys are compared. Names with equal keys keep the order they were given in, which
    // comparing whole pairs would lose.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::object();
    out["kind"] = std::string(NameSortKey::rawValue(NameSortKey::effectiveKind(kind)));
    out["version"] = NameSortKey::version(kind);
    out["locale"] = NameSortKey::localeIdentifier();
    out["keys"] = Json::array();
    for (const auto& [key, name] : keyed)
        out["keys"].push_back({{"name", lossyUtf8(name)}, {"key", hex(key)}});
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration({"namekey", "[--kind v2|icu] NAME...",
                                 "Name sort keys of the names, in key order, as JSON.",
                                 probeNameKey});

}  // namespace
}  // namespace kel::cli
