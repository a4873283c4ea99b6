// kelprobe attributes FILE [KIND]: what the built-in attribute source, the
// media reader and the last-opened attribute give for one file, as JSON.
#include <cmath>
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "metadata/AVMetadataReader.h"
#include "metadata/AttributeSource.h"
#include "metadata/LastOpened.h"
#include "model/Json.h"

namespace kel::cli {
namespace {

// Looks one file up through three separate sources and prints a single JSON object.
// probeAttributes checks its arguments before it reads anything, then adds the attribute map, a
// media section and a last-used date; toJsonValue converts the attribute values and optionalJson
// the media fields. The kind comes from the command line and stays "other" when none is given, so
// the media section appears only if the caller names audio or video.
Json toJsonValue(const AttributeValue& value) {
    if (const std::string* s = value.text()) return *s;
    if (const NumberValue* n = value.number())
        return n->isInteger() ? Json(n->int64Value()) : Json(n->doubleValue());
    if (const TimePoint* d = value.date()) return describeDate(*d);
    Json list = Json::array();
    // Reached only when the value is neither text, number nor date, so the list pointer is used
    // unchecked; another alternative would need its own branch above. Lists within lists are
    // converted by recursion.
    for (const AttributeValue& item : *value.list()) list.push_back(toJsonValue(item));
    return list;
}

template <typename T>
Json optionalJson(const std::optional<T>& v) {
    if (!v) return nullptr;
    // JSON has no form for NaN or infinity, and the library would write null, which already means
    // a missing value here. Both come out as the text "nan".
    if constexpr (std::is_same_v<T, double>)
        if (!std::isfinite(*v)) return "nan";
    return Json(*v);
}

int probeAttributes(const Arguments& args) {
    if (args.empty() || args.size() > 2) {
        std::fprintf(
            stderr,
            "usage: kelprobe attributes FILE [other|image|video|audio|text|application|pdf]\n");
        return 2;
    }
    // Indexed by a kind's raw value, so the order must follow FileKind and each member of
    // kAllFileKinds needs an entry.
    static const char* kinds[] = {"other", "image",       "video", "audio",
                                  "text",  "application", "pdf",   "folder"};
    FileKind kind = FileKind::other;
    if (args.size() == 2) {
        bool found = false;
        for (FileKind k : kAllFileKinds)
            if (args[1] == kinds[rawValue(k)]) kind = k, found = true;
        if (!found) {
            std::fprintf(stderr, "unknown kind: %s\n", args[1].c_str());
            return 2;
        }
    }
    FilePath path(args[0]);
    Json out = Json::object();
    ContentAttributeSource source;
    // Null means the source gave no answer; an empty object means it answered with no attributes.
    if (auto attributes = source.attributes(path, kind)) {
        Json map = Json::object();
        for (const auto& [name, value] : *attributes) map[name] = toJsonValue(value);
        out["attributes"] = map;
    } else {
        out["attributes"] = nullptr;
    }
    if (kind == FileKind::audio || kind == FileKind::video) {
        AVInfo info = AVMetadataReader::read(path, kind == FileKind::video);
        out["media"] = Json{{"durationSeconds", optionalJson(info.durationSeconds)},
                            {"dimensions", optionalJson(info.dimensions)},
                            {"artist", optionalJson(info.artist)},
                            {"album", optionalJson(info.album)},
                            {"title", optionalJson(info.title)},
                            {"trackNumber", optionalJson(info.trackNumber)},
                            {"year", optionalJson(info.year)},
                            {"genre", optionalJson(info.genre)},
                            {"audioChannels", optionalJson(info.audioChannels)},
                            {"audioSampleRate", optionalJson(info.audioSampleRate)},
                            {"audioBitDepth", optionalJson(info.audioBitDepth)}};
    }
    auto lastUsed = LastOpened::lastUsedDate(path);
    out["lastUsedDate"] = lastUsed ? Json(describeDate(*lastUsed)) : Json(nullptr);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration(
    {"attributes", "FILE [KIND]",
     "Attributes, media properties and last-used date of one file, as JSON.", probeAttributes});

}  // namespace
}  // namespace kel::cli
