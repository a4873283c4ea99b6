/*
 * Turns a duplicate report into a list of copies to keep and remove, checks that list, and carries
 * it to and from JSON. For each group the keep rule picks one member, and the others become
 * removals unless they are the kept file again. The counts are worked out from the groups at each
 * call, so they follow a change to the plan. Reading a plan from JSON does not run validate(), so
 * the caller has to do that before acting on it.
 */
#include "analysis/bin/KeepPlan.h"

namespace kel {

namespace {

// The same path text: paths are compared as the text they show, so two
// canonically equivalent spellings count as one.
bool samePathText(const FilePath& a, const FilePath& b) {
    return a == b || pathTextOrderKey(a) == pathTextOrderKey(b);
}

}  // namespace

KeepPlan DuplicateReport::keepPlan(KeepRule rule) const {
    KeepPlan plan;
    plan.rule = rule;
    for (const DuplicateGroup& group : groups) {
        // A group of one has no copy to spare, so it is left out altogether, not listed as
        // undecided.
        if (group.members.size() < 2) continue;
        std::vector<FilePath> paths;
        std::vector<std::optional<TimePoint>> dates;
        for (const DuplicateGroup::Member& m : group.members) {
            paths.push_back(m.path);
            dates.push_back(m.modified);
        }
        // The index refers to the group's member order, which both lists follow. With newest and
        // the dates none, 5 and 9 it is 2; the undated member 0 can't be chosen but may still be
        // listed for removal.
        std::optional<size_t> keeper = KeepRules::chooseKeeper(rule, paths, dates);
        if (!keeper) {
            plan.undecidedGroups.push_back(group.number);
            continue;
        }
        KeepPlan::Group decided;
        decided.number = group.number;
        decided.digest = group.digest;
        decided.fileSize = group.fileSize;
        decided.keep = group.members[*keeper];
        for (size_t i = 0; i < group.members.size(); ++i) {
            // A file listed twice is never a copy of itself, nor is a hard
            // link to the kept file: binning it would free nothing.
            if (i == *keeper || samePathText(group.members[i].path, decided.keep.path) ||
                group.members[i].sameFile(decided.keep))
                continue;
            decided.remove.push_back(group.members[i]);
        }
        // A group whose members all turn out to be the kept file is dropped here and appears in
        // neither list.
        if (!decided.remove.empty()) plan.groups.push_back(std::move(decided));
    }
    return plan;
}

int64_t KeepPlan::filesToRemove() const {
    int64_t total = 0;
    for (const Group& g : groups) total += int64_t(g.remove.size());
    return total;
}

int64_t KeepPlan::bytesFreed() const {
    int64_t total = 0;
    for (const Group& g : groups) {
        // Hard links to one file free its size once, when all go.
        DuplicateGroup distinct;
        distinct.members = g.remove;
        // With a file size of 100 and three removals, two of them links to one file, this adds 2 ×
        // 100 = 200, while filesToRemove() counts 3.
        total += g.fileSize * distinct.distinctFiles();
    }
    return total;
}

void KeepPlan::validate() const {
    for (const Group& g : groups)
        for (const DuplicateGroup::Member& m : g.remove)
            if (samePathText(m.path, g.keep.path) || m.recordID == g.keep.recordID)
                throw BinError::unsafePlan("group " + std::to_string(g.number) +
                                           " would remove the copy it keeps");
}

Json KeepPlan::Group::toJson() const {
    Json j = Json::object();
    j["number"] = number;
    j["digest"] = digest;
    j["fileSize"] = fileSize;
    j["keep"] = keep.toJson();
    Json list = Json::array();
    for (const DuplicateGroup::Member& m : remove) list.push_back(m.toJson());
    j["remove"] = std::move(list);
    return j;
}

KeepPlan::Group KeepPlan::Group::fromJson(const Json& value) {
    json::expectObject(value);
    Group g;
    g.number = json::requireInt64(value, "number");
    g.digest = json::requireString(value, "digest");
    g.fileSize = json::requireInt64(value, "fileSize");
    g.keep = DuplicateGroup::Member::fromJson(json::require(value, "keep"));
    for (const Json& m : json::requireArray(value, "remove"))
        g.remove.push_back(DuplicateGroup::Member::fromJson(m));
    return g;
}

Json KeepPlan::toJson() const {
    Json j = Json::object();
    j["rule"] = std::string(rawValue(rule));
    j["filesToRemove"] = filesToRemove();
    j["bytesFreed"] = bytesFreed();
    Json list = Json::array();
    for (const Group& g : groups) list.push_back(g.toJson());
    j["groups"] = std::move(list);
    Json undecided = Json::array();
    for (int64_t n : undecidedGroups) undecided.push_back(n);
    j["undecidedGroups"] = std::move(undecided);
    return j;
}

KeepPlan KeepPlan::fromJson(const Json& value) {
    json::expectObject(value);
    KeepPlan plan;
    const std::string rule = json::requireString(value, "rule");
    // Only the exact raw values are taken here; a synonym that KeepRules::parse() accepts, such as
    // "latest", is refused.
    std::optional<KeepRule> parsed = keepRuleFromRawValue(rule);
    if (!parsed) throw DecodingError::dataCorrupted("Unknown keep rule \"" + rule + "\".");
    plan.rule = *parsed;
    for (const Json& g : json::requireArray(value, "groups"))
        plan.groups.push_back(Group::fromJson(g));
    // Without this key the plan simply has no undecided groups, but a value found here must be an
    // array.
    if (const Json* undecided = json::optional(value, "undecidedGroups")) {
        if (!undecided->is_array()) throw DecodingError::typeMismatch("an array", *undecided);
        for (const Json& n : *undecided) plan.undecidedGroups.push_back(json::asInt64(n));
    }
    return plan;
}

}  // namespace kel
