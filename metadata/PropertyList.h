// Decoding of property lists, the serialized form in which other systems
// store metadata in extended attributes and bundles keep their Info.plist:
// the XML form and the binary form ("bplist00"). Read only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/TimePoint.h"

namespace kel {

struct PropertyListEntry;

struct PropertyListData {
    std::string bytes;
    bool operator==(const PropertyListData&) const = default;
};

// A reference to another object of a keyed archive (the binary form's
// marker 0x8): kept apart from integers so that the archive's object graph
// can be told from its numbers.
struct PropertyListUID {
    uint64_t index = 0;
    bool operator==(const PropertyListUID&) const = default;
};

struct PropertyList {
    using Array = std::vector<PropertyList>;
    using Dictionary = std::vector<PropertyListEntry>;  // in document order

    std::variant<std::string, int64_t, double, bool, TimePoint, PropertyListData, Array, Dictionary,
                 PropertyListUID>
        value;

    const std::string* string() const { return std::get_if<std::string>(&value); }
    const Array* array() const { return std::get_if<Array>(&value); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value); }
    const PropertyListUID* uid() const { return std::get_if<PropertyListUID>(&value); }
    // The member `key` of a dictionary, or nullptr.
    const PropertyList* member(std::string_view key) const;

    // The text form of a value as a list join shows it: a string as is,
    // numbers in decimal, true/false as 1/0, dates in UTC.
    std::string description() const;

    bool operator==(const PropertyList& o) const;
};

struct PropertyListEntry {
    std::string key;
    PropertyList value;
    bool operator==(const PropertyListEntry&) const = default;
};

// Nothing for bytes that are neither form, or malformed (truncated,
// out-of-range references, cycles, nesting deeper than 256). An object
// shared by many references is copied at each, so the binary form also
// fails when the decoded tree would exceed 1,000,000 values or 64 MiB of
// text and data: a small file can't unfold into unbounded memory.
std::optional<PropertyList> decodePropertyList(std::string_view bytes);

}  // namespace kel
