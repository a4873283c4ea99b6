// kelprobe bookmark make PATH | resolve HEX: a bookmark's record (and its
// data in hexadecimal), and where a record's data resolves to now.
#include <cstdio>
#include <string>

#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "platform/Base64.h"
#include "platform/Bookmark.h"

namespace kel::cli {
namespace {

// Makes a bookmark from a path, or takes a bookmark's data back and reports where it leads now.
// The two modes form a round trip: "make" prints the data through hexText, and "resolve" reads
// such text with fromHex before decoding it. Both print the record in the form recordJson gives
// it.
std::string hexText(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Reading the bytes as unsigned keeps the index in range: a plain char may be negative, and
    // its shifted value too. Byte 0xAF gives "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes digits of either case, two per byte: "4a" gives 4, then 4 * 16 + 10 = 74. An odd length or
// any other character gives no value, while empty text gives an empty string.
std::optional<std::string> fromHex(const std::string& text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = text[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        out += static_cast<char>(value);
    }
    return out;
}

Json recordJson(const Bookmark& b) {
    Json out = Json::object();
    out["path"] = b.path.text();
    out["volumeUUID"] = b.volumeUUID ? Json(*b.volumeUUID) : Json();
    out["inode"] = b.inode;
    out["pathInVolume"] = b.pathInVolume.text();
    return out;
}

int probeBookmark(const Arguments& args) {
    if (args.size() == 2 && args[0] == "make") {
        auto bookmark = Bookmark::make(FilePath(args[1]));
        if (!bookmark) {
            std::fprintf(stderr, "kelprobe: %s can't be examined\n", args[1].c_str());
            return 1;
        }
        Json out = recordJson(*bookmark);
        out["data"] = hexText(bookmark->data());
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "resolve") {
        auto data = fromHex(args[1]);
        // Text that isn't hexadecimal and bytes that don't decode both end in the same message and
        // exit code 2.
        auto bookmark = data ? Bookmark::fromData(*data) : std::nullopt;
        if (!bookmark) {
            std::fprintf(stderr, "kelprobe: not a bookmark's data\n");
            return 2;
        }
        Json out = Json::object();
        out["record"] = recordJson(*bookmark);
        auto resolution = bookmark->resolve();
        out["resolved"] = resolution ? Json(resolution->path.text()) : Json();
        out["stale"] = resolution ? Json(resolution->isStale) : Json();
        std::printf("%s\n", out.dump(2).c_str());
        if (resolution)
            std::printf("%s%s\n", resolution->path.text().c_str(),
                        resolution->isStale ? " stale" : "");
        // A stale bookmark still counts as resolved and exits with 0. Code 1 means it leads
        // nowhere, though the record has been printed by then.
        return resolution ? 0 : 1;
    }
    std::fprintf(stderr, "usage: kelprobe bookmark make PATH | resolve HEX\n");
    return 2;
}

const Registration registration({"bookmark", "make PATH | resolve HEX",
                                 "A bookmark's record, or where its data resolves to now.",
                                 probeBookmark});

}  // namespace
}  // namespace kel::cli
