// Name sort keys: byte strings built from a file or folder name such that
// comparing two keys as unsigned bytes (a proper prefix first, SQLite's BLOB
// order) orders names as a file browser does: case and accents only break
// ties, digit runs compare as numbers ("file2" before "file10"), letters of
// other scripts after the Latin ones.
//
// Two kinds exist. `v2` is the program's own encoding: a primary section of
// folded text with digit runs as number tokens, then zero-run, diacritic,
// lowercase-text and case sections as tie-breaks. `icu` is an ICU collation
// sort key (numeric collation, tertiary strength) of the current locale,
// followed by the zero-run section and the name's bytes. Every list records
// the kind, version text and locale its keys were built with, so keys built
// by another build or under another locale can be recognised and rebuilt.
//
// Keys are built on any thread; building one never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"

namespace kel {

struct NameSortKey {
    using Bytes = std::vector<uint8_t>;

    enum class Kind : uint8_t { v2, icu };

    static std::string_view rawValue(Kind kind) { return kind == Kind::icu ? "icu" : "v2"; }
    static std::optional<Kind> kindFromRawValue(std::string_view text);
    static Json toJson(Kind kind) { return std::string(rawValue(kind)); }
    // An unknown name is dataCorrupted.
    static Kind kindFromJson(const Json& value);

    // The key of `name` (UTF-8; ill-formed bytes are read as U+FFFD) for the
    // kind: an ICU key when the kind is icu and ICU is set up, else v2.
    static Bytes key(std::string_view name, Kind kind);
    static Bytes v2Key(std::string_view name);
    // The v2 key built through the general Unicode path, without the
    // shortcut for ASCII names; equal to v2Key for every name.
    static Bytes v2KeyWithoutAsciiShortcut(std::string_view name);
    // Nothing when the collator could not be set up.
    static std::optional<Bytes> icuKey(std::string_view name);

    // icu when asked for icu and the collator exists, otherwise v2.
    static Kind effectiveKind(Kind kind);
    // "v2.1" for v2; "icu.1/" + the ICU version for icu (when the collator
    // exists; otherwise "v2.1").
    static std::string version(Kind kind);
    // The locale the keys are built under (the collator's and the v2 base
    // order's): the process's default locale when they were first used.
    static std::string localeIdentifier();
};

}  // namespace kel
