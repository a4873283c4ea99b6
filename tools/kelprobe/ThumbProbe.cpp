// kelprobe thumb PATH --size WxH --scale S --format jpeg|png > out
// Writes the encoded picture to standard output; exit 1 when none was made.
#include <cstdio>
#include <string>

#include "cli/CommandRegistry.h"
#include "model/Text.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel::cli {
namespace {

// Hands back the exit code so that callers can write return usage(). Code 2 marks a bad command
// line, against 1 for a picture that could not be made.
int usage() {
    std::fprintf(
        stderr,
        "usage: kelprobe thumb PATH --size WxH --scale S --format jpeg|png [--quality Q]\n");
    return 2;
}

int probeThumb(const Arguments& args) {
    if (args.empty()) return usage();
    // With PATH alone the result is a 128 by 128 PNG at scale 1.
    double width = 128, height = 128, scale = 1, quality = 0.8;
    std::string format = "png";
    // Options come in pairs after PATH, hence the start at 1 and the step of 2; a last flag
    // without a value prints the usage.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        if (flag == "--size") {
            // For "256x128" the x is at index 3, giving 256 and 128. Without an x both halves stay
            // empty and the usage is printed.
            size_t x = value.find('x');
            auto w = x == std::string::npos ? std::nullopt : parseDouble(value.substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : parseDouble(value.substr(x + 1));
            if (!w || !h) return usage();
            width = *w;
            height = *h;
        } else if (flag == "--scale") {
            auto s = parseDouble(value);
            if (!s) return usage();
            scale = *s;
        } else if (flag == "--format" && (value == "png" || value == "jpeg")) {
            format = value;
        } else if (flag == "--quality") {
            auto q = parseDouble(value);
            if (!q) return usage();
            quality = *q;
        } else {
            return usage();
        }
    }
    // Quality goes to the JPEG format alone; with PNG it is parsed but has no effect.
    ThumbnailFormat f = format == "png" ? ThumbnailFormat::png() : ThumbnailFormat::jpeg(quality);
    ThumbnailBytes bytes =
        ThumbnailProvider::shared()->thumbnail(FilePath(args[0]), width, height, scale, f);
    if (!bytes) {
        std::fprintf(stderr, "kelprobe: no thumbnail for %s\n", args[0].c_str());
        return 1;
    }
    // Written by length because picture data may contain zero bytes. Messages go to stderr, so
    // stdout holds nothing but the picture.
    std::fwrite(bytes->data(), 1, bytes->size(), stdout);
    return 0;
}

const Registration registration({"thumb", "PATH --size WxH --scale S --format jpeg|png",
                                 "Writes a thumbnail of PATH to standard output.", probeThumb});

}  // namespace
}  // namespace kel::cli
