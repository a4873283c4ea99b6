// Which copy of a duplicate group stays: the newest, the oldest, or the one
// nearest the top of the folder tree. Pure value computations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/duplicates/DuplicateReport.h"
#include "model/FilePath.h"
#include "model/TimePoint.h"

namespace kel {

enum class KeepRule : uint8_t { newest, oldest, nearestTopFolder };

inline constexpr KeepRule kAllKeepRules[] = {KeepRule::newest, KeepRule::oldest,
                                             KeepRule::nearestTopFolder};

// "newest", "oldest", "nearestTopFolder".
std::string_view rawValue(KeepRule rule);
// Exactly one of the raw values, else nothing.
std::optional<KeepRule> keepRuleFromRawValue(std::string_view text);

namespace KeepRules {

// A rule named in free text: a raw value, or (lower-cased, not trimmed)
// one of its synonyms ("new", "latest"; "old", "original"; "nearest",
// "top", "nearesttop", "nearest-top", "nearesttopfolder", "shallowest").
std::optional<KeepRule> parse(std::string_view text);

// The index of the member to keep, given the members' paths and dates as
// parallel lists; nothing when the lists are empty or differ in length, or
// when newest/oldest find no dated member. Dated members only for newest
// and oldest (equal dates: the path that sorts first). nearestTopFolder:
// fewest path components, then fewest user-perceived characters, then the
// path that sorts first. Paths compare by Unicode scalar values of their
// NFC forms; a complete tie keeps the earlier member.
std::optional<size_t> chooseKeeper(KeepRule rule, const std::vector<FilePath>& paths,
                                   const std::vector<std::optional<TimePoint>>& dates);
// The same over a set's members (their paths and modification dates),
// without copying them.
std::optional<size_t> chooseKeeper(KeepRule rule, std::span<const DuplicateGroup::Member> members);

// Components as a path split counts them: a leading "/" is one, each
// non-empty name between separators one.
size_t pathComponentCount(std::string_view path);
// Extended grapheme clusters of a UTF-8 text (ill-formed bytes count as
// U+FFFD each).
size_t graphemeCount(std::string_view text);

}  // namespace KeepRules
}  // namespace kel
