// A scan preset: a named scan profile with a symbol, an optional column set
// that lists scanned with it start with, and a built-in flag. Seven are built
// in under fixed identifiers; number 30 is reserved for the preset the
// migration of older preferences stores. Plain values, safe to pass between
// threads; the static values are made once, safely against concurrent first
// use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Json.h"
#include "model/ScanProfile.h"
#include "model/Uuid.h"

namespace kel {

struct ScanPreset {
    Uuid id;
    std::string name;
    // The profile of a built-in is named "Default"; the preset's own name is
    // put on the profile only when the preset is used.
    ScanProfile scan;
    std::optional<std::string> columnSet;
    std::string symbol;
    bool isBuiltIn = false;

    bool operator==(const ScanPreset& o) const {
        return id == o.id && name == o.name && scan == o.scan && columnSet == o.columnSet &&
               symbol == o.symbol && isBuiltIn == o.isBuiltIn;
    }

    // The UUID read from "A7B00000-0000-4000-8000-%012d": 1 … 7 for the
    // built-ins in order, 30 for the migrated preset.
    static Uuid builtInID(int n);
    // "Default", "Photos", "Videos", "Music", "Documents", "Quick inventory",
    // "Full audit".
    static const std::vector<ScanPreset>& builtIns();
    // The position of `id` among the built-ins, if it is one.
    static std::optional<size_t> builtInPosition(const Uuid& id);

    // {"id", "name", "scan", "columnSet"?, "symbol", "isBuiltIn"}; UUIDs in
    // upper case, read in either case. Every key but "columnSet" is
    // required; throws DecodingError.
    Json toJson() const;
    static ScanPreset fromJson(const Json& value);
};

}  // namespace kel
