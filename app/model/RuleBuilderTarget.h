// What the rule builder edits: a saved smart filter (by its id) or the open
// list. A plain value, equal by case and payload.
#pragma once

#include <cstdint>

#include "model/Uuid.h"

namespace kel {

struct RuleBuilderTarget {
    enum class Kind : uint8_t { smartFilter, openList };
    Kind kind = Kind::openList;
    Uuid filter;  // for smartFilter

    static RuleBuilderTarget smartFilter(const Uuid& id) { return {Kind::smartFilter, id}; }
    static RuleBuilderTarget openList() { return {Kind::openList, Uuid()}; }

    bool operator==(const RuleBuilderTarget&) const = default;
};

}  // namespace kel
