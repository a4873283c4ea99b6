/*
 * Makes the built-in presets and turns presets into JSON and back. Each built-in takes its
 * identifier from a small number formatted into a UUID, and the finished list is made once, on
 * first use, then shared by reference. Position lookups search that same list. The two JSON
 * methods must agree on every key, since reading fails on a required key that writing left out.
 */
#include "usecases/ScanPreset.h"

#include <array>
#include <cassert>
#include <cstdio>

namespace kel {
namespace {

Uuid makeBuiltInID(int n) {
    char text[40];
    // The number is padded to twelve digits, so 30 ends in 000000000030. The text is 36 characters
    // long and fits the buffer with its closing null.
    std::snprintf(text, sizeof text, "A7B00000-0000-4000-8000-%012d", n);
    std::optional<Uuid> id = Uuid::parse(text);
    assert(id && "a built-in number must give a UUID");
    // Where NDEBUG removes the assert, a failed parse gives a default Uuid instead of reading an
    // empty optional.
    return id.value_or(Uuid());
}

// Six bools follow one another, so two swapped arguments still compile; check a call against this
// order.
ScanPreset builtIn(int n, const char* name, const char* symbol,
                   std::optional<std::string> columnSet, bool folders, bool packages,
                   bool folderSizes, bool quick, bool checksums, bool hidden, KindFilter kind) {
    ScanPreset p;
    p.id = ScanPreset::builtInID(n);
    p.name = name;
    p.symbol = symbol;
    p.columnSet = std::move(columnSet);
    p.isBuiltIn = true;
    // customProfileName answers nothing for this name, so a built-in's profile counts as unnamed.
    p.scan.name = "Default";
    p.scan.includeSubfolders = true;
    p.scan.includeFolders = folders;
    p.scan.scanPackages = packages;
    p.scan.calculateFolderSizes = folderSizes;
    p.scan.quickScan = quick;
    p.scan.calculateChecksums = checksums;
    p.scan.includeHidden = hidden;
    p.scan.kindFilter = kind;
    return p;
}

}  // namespace

Uuid ScanPreset::builtInID(int n) {
    // The eight numbers in use, made once (a function-local static is
    // initialised once even when two threads ask first).
    static const std::array<Uuid, 8> ids = {makeBuiltInID(1), makeBuiltInID(2), makeBuiltInID(3),
                                            makeBuiltInID(4), makeBuiltInID(5), makeBuiltInID(6),
                                            makeBuiltInID(7), makeBuiltInID(30)};
    // Numbers 1 to 7 sit at index n - 1, and 30 takes the eighth place. Other numbers are
    // formatted and parsed anew on each call.
    if (n >= 1 && n <= 7) return ids[n - 1];
    if (n == 30) return ids[7];
    return makeBuiltInID(n);
}

const std::vector<ScanPreset>& ScanPreset::builtIns() {
    using K = KindFilter;
    // The order is part of the result: builtInPosition returns an index into this list, so Videos,
    // number 3, is at position 2.
    static const std::vector<ScanPreset> presets = {
        builtIn(1, "Default", "folder", std::nullopt, true, false, false, false, false, false,
                K::any),
        builtIn(2, "Photos", "photo", "Photographer", false, false, false, false, false, false,
                K::image),
        builtIn(3, "Videos", "film", "Video", false, false, false, false, false, false, K::video),
        builtIn(4, "Music", "music.note", "Music", false, false, false, false, false, false,
                K::audio),
        builtIn(5, "Documents", "doc.text", "Documents", false, false, false, false, false, false,
                K::any),
        builtIn(6, "Quick inventory", "hare", std::nullopt, true, false, false, true, false, false,
                K::any),
        builtIn(7, "Full audit", "checkmark.seal", "Auditor", true, true, true, false, true, true,
                K::any),
    };
    return presets;
}

std::optional<size_t> ScanPreset::builtInPosition(const Uuid& id) {
    const auto& presets = builtIns();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].id == id) return i;
    return std::nullopt;
}

Json ScanPreset::toJson() const {
    Json out = Json::object();
    out["id"] = id.text();
    out["name"] = name;
    out["scan"] = scan.toJson();
    // Without a column set the key is left out, not written as null.
    if (columnSet) out["columnSet"] = *columnSet;
    out["symbol"] = symbol;
    out["isBuiltIn"] = isBuiltIn;
    return out;
}

ScanPreset ScanPreset::fromJson(const Json& value) {
    json::expectObject(value);
    ScanPreset p;
    std::string idText = json::requireString(value, "id");
    std::optional<Uuid> id = Uuid::parse(idText);
    // A string that is no UUID ends the decoding; the preset doesn't go on with a blank
    // identifier.
    if (!id)
        throw DecodingError::dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    p.id = *id;
    p.name = json::requireString(value, "name");
    p.scan = ScanProfile::fromJson(json::require(value, "scan"));
    p.columnSet = json::optionalString(value, "columnSet");
    p.symbol = json::requireString(value, "symbol");
    p.isBuiltIn = json::requireBool(value, "isBuiltIn");
    return p;
}

}  // namespace kel
