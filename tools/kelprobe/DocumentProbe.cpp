// kelprobe document: reads a list document and prints it again in its
// canonical form, or the reason it was refused.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/CommandRegistry.h"
#include "model/ListDocument.h"

namespace kel::cli {
namespace {

int probeDocument(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe document FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelprobe: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    try {
        const KelvaneDocument document = decodeDocument(bytes.str());
        std::printf("%s\n", encodedDocument(document, true).c_str());
        return 0;
    } catch (const DecodingError& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration({"document", "FILE",
                                 "Reads a list document and prints its canonical form.",
                                 probeDocument});

}  // namespace
}  // namespace kel::cli
