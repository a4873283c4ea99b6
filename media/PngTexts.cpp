#include "media/PngTexts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kel::media {
namespace {

// Chunks walked at most: a large picture's data comes in many chunks, and
// each costs one small read of its header.
constexpr int kMaxPngChunks = 16384;
// A chunk larger than this is no text chunk worth reading.
constexpr uint32_t kMaxTextChunkBytes = 1024 * 1024;

uint32_t big32(const unsigned char* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The zlib stream `data` inflated, when it fits in kMaxPngTextBytes.
std::optional<std::string> inflated(std::string_view data) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string out(kMaxPngTextBytes, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    int status = inflate(&stream, Z_FINISH);
    size_t produced = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

// The text of a text chunk's body after its keyword and NUL.
std::optional<std::string> chunkText(std::string_view kind, std::string_view rest) {
    if (kind == "tEXt") return std::string(rest);
    if (kind == "zTXt") {
        if (rest.empty() || rest[0] != 0) return std::nullopt;  // method 0: zlib
        return inflated(rest.substr(1));
    }
    // iTXt: compression flag, method, language tag, translated keyword, text.
    if (rest.size() < 2) return std::nullopt;
    const bool compressed = rest[0] != 0;
    if (compressed && rest[1] != 0) return std::nullopt;
    size_t language = rest.find('\0', 2);
    if (language == std::string_view::npos) return std::nullopt;
    size_t translated = rest.find('\0', language + 1);
    if (translated == std::string_view::npos) return std::nullopt;
    std::string_view text = rest.substr(translated + 1);
    if (compressed) return inflated(text);
    return std::string(text);
}

}  // namespace

std::map<std::string, std::string, std::less<>> pngTexts(
    const ImageBytes& bytes, const std::vector<std::string_view>& keywords) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::map<std::string, std::string, std::less<>> out;
    unsigned char signature[8];
    if (!bytes.read(0, signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return out;
    off_t offset = 8;
    for (int chunk = 0; chunk < kMaxPngChunks && out.size() < keywords.size(); ++chunk) {
        unsigned char header[8];
        if (!bytes.read(offset, header, 8)) break;
        const uint32_t length = big32(header);
        if (length > 0x7FFFFFFF) break;
        std::string_view kind(reinterpret_cast<const char*>(header + 4), 4);
        if (kind == "IEND") break;
        if ((kind == "tEXt" || kind == "zTXt" || kind == "iTXt") && length <= kMaxTextChunkBytes) {
            std::string body(length, '\0');
            if (!bytes.read(offset + 8, body.data(), length)) break;
            size_t nul = body.find('\0');
            if (nul != std::string::npos) {
                std::string_view keyword(body.data(), nul);
                bool wanted =
                    std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
                if (wanted && out.find(keyword) == out.end()) {
                    if (auto text = chunkText(kind, std::string_view(body).substr(nul + 1)))
                        out.emplace(std::string(keyword), std::move(*text));
                }
            }
        }
        offset += off_t(length) + 12;  // length, type, data, CRC
    }
    return out;
}

}  // namespace kel::media
