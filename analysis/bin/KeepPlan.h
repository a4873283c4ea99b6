// A keep plan: for every duplicate group of a report, the copy that stays
// and the copies to remove, and the groups the rule could not decide.
// Made from a report by DuplicateReport::keepPlan, checked by validate()
// before anything is moved. Plain values; nothing here touches a file.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/bin/BinError.h"
#include "analysis/bin/KeepRule.h"
#include "analysis/duplicates/DuplicateReport.h"
#include "model/Json.h"

namespace kel {

struct KeepPlan {
    struct Group {
        int64_t number = 0;
        std::string digest;
        int64_t fileSize = 0;
        DuplicateGroup::Member keep;
        // In the report's member order; never a hard link to `keep`.
        std::vector<DuplicateGroup::Member> remove;

        bool operator==(const Group&) const = default;

        // {"number", "digest", "fileSize", "keep", "remove"}, all required.
        Json toJson() const;
        static Group fromJson(const Json& value);
    };

    KeepRule rule = KeepRule::newest;
    std::vector<Group> groups;             // only groups with something to remove
    std::vector<int64_t> undecidedGroups;  // numbers, in report order

    bool operator==(const KeepPlan&) const = default;

    int64_t filesToRemove() const;
    // The file size once per distinct file removed: hard links to one file
    // free it once.
    int64_t bytesFreed() const;

    // Throws BinError::unsafePlan ("group N would remove the copy it
    // keeps") for the first group that lists, under remove, the kept path
    // (same text) or the kept record id.
    void validate() const;

    // {"rule", "filesToRemove", "bytesFreed", "groups", "undecidedGroups"};
    // "rule" (a raw value) and "groups" required, "undecidedGroups"
    // optional, the derived counts ignored when read.
    Json toJson() const;
    static KeepPlan fromJson(const Json& value);
};

}  // namespace kel
