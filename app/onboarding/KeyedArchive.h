// A reader of keyed archives, the object graphs another system's archiver
// stores as a property list: {"$archiver", "$version", "$top": {key: UID},
// "$objects": [...]}, where containers refer to their members by UID and
// name their class through a "$class" object with "$classname" and
// "$classes". Only plain values come out: arrays, dictionaries with text
// keys, texts and numbers; any other class, a reference out of range, a
// cycle, nesting deeper than 256 or a graph that would unfold past 100,000
// values or 16 MiB of text gives nothing, so hostile bytes cost bounded
// time and memory. Read only; a plain value, safe to copy between threads.
#pragma once

#include <optional>
#include <string_view>

#include "metadata/PropertyList.h"
#include "platform/PreferenceValue.h"

namespace kel {

class KeyedArchive {
  public:
    // The archive in `bytes` (binary or XML property list); nothing when
    // they are not a keyed archive (no "$objects" array or "$top"
    // dictionary).
    static std::optional<KeyedArchive> open(std::string_view bytes);

    // The object the top dictionary names under `key`, resolved; nothing
    // when the key is absent, refers to nil or to anything not allowed.
    // Numbers come out as integers, reals or Booleans.
    std::optional<PreferenceValue> decode(std::string_view key) const;

  private:
    explicit KeyedArchive(PropertyList root) : root_(std::move(root)) {}

    PropertyList root_;
};

}  // namespace kel
