/*
 * Converts a list's roots and volumes to JSON arrays and back. Element order survives in both
 * directions, because stored rows refer to a root or a volume by its position. Decoding is all or
 * nothing: text that does not parse, or that holds an element of the wrong shape, yields an empty
 * vector and not a shortened one.
 */
#include "store/format/ListRoots.h"

#include "model/Hasher.h"
#include "model/Text.h"
#include "store/format/StorePath.h"

namespace kel {

std::string encodeRoots(const std::vector<FilePath>& roots) {
    Json array = Json::array();
    for (const FilePath& root : roots) array.push_back(storepath::fileURLText(root));
    return array.dump();
}

std::vector<FilePath> decodeRoots(std::string_view text) {
    Json array;
    try {
        array = parseJson(text);
    } catch (const std::exception&) {
        return {};
    }
    if (!array.is_array()) return {};
    std::vector<FilePath> roots;
    roots.reserve(array.size());
    for (const Json& item : array) {
        // Skipping a bad element would shift the ones after it: in ["a", 7, "b"] index 2 would no
        // longer find "b". The whole array is dropped instead.
        if (!item.is_string()) return {};
        const std::string& s = item.get_ref<const std::string&>();
        if (std::optional<FilePath> path = storepath::pathFromFileURL(s)) {
            roots.push_back(std::move(*path));
        } else {
            roots.emplace_back(s);
        }
    }
    return roots;
}

uint64_t StoredVolume::hash() const {
    Hasher h;
    // The presence flag goes in first, so an absent uuid and an empty one feed the hasher
    // differently, just as operator== tells them apart.
    h.feed(uint64_t(uuid.has_value()));
    if (uuid) h.feed(std::string_view(*uuid));
    h.feed(uint64_t(local));
    return h.value();
}

Json StoredVolume::toJson() const {
    Json object = Json::object();
    if (uuid) object["uuid"] = *uuid;
    object["local"] = local;
    return object;
}

std::vector<StoredVolume> StoredVolume::decodeArray(const std::optional<std::string>& text) {
    if (!text) return {};
    try {
        Json array = parseJson(*text);
        if (!array.is_array()) return {};
        std::vector<StoredVolume> volumes;
        volumes.reserve(array.size());
        for (const Json& item : array) {
            const Json& object = json::expectObject(item);
            StoredVolume volume;
            volume.local = json::requireBool(object, "local");
            volume.uuid = json::optionalString(object, "uuid");
            volumes.push_back(std::move(volume));
        }
        return volumes;
    } catch (const std::exception&) {
        return {};
    }
}

std::string StoredVolume::encodeArray(const std::vector<StoredVolume>& volumes) {
    Json array = Json::array();
    for (const StoredVolume& v : volumes) array.push_back(v.toJson());
    return array.dump();
}

}  // namespace kel
