/*
 * Rebuilds duplicate sets from the numbers stored on a list's rows. One read of the rows gathers
 * members into a map keyed by number, and a second pass over the map drops single-member sets,
 * sorts the rest and moves them out. The map's key order is what returns the sets by number.
 */
#include "app/duplicates/SavedGroups.h"

#include <map>
#include <utility>

#include "model/Hasher.h"
#include "store/views/ViewSpec.h"

namespace kel {

std::optional<DuplicateGroup::FileIdentity> memberFile(
    const std::optional<FileIdentity>& identity) {
    if (!identity) return std::nullopt;
    uint64_t volume = 0;
    if (identity->volumeUUID) {
        // Members compare volumes as integers, so the UUID text is reduced to its hash; equal
        // texts give equal volumes.
        Hasher h;
        h.feed(std::string_view(*identity->volumeUUID));
        volume = h.value();
    }
    return DuplicateGroup::FileIdentity{volume, identity->fileID};
}

DuplicateGroup::Member savedGroupMember(const FileRecord& record) {
    DuplicateGroup::Member member;
    member.recordID = record.id;
    member.path = record.url;
    if (std::optional<CellValue> date = record.value(ColumnID::date))
        member.modified = date->dateValue();
    member.file = memberFile(record.identity);
    return member;
}

std::vector<DuplicateGroup> readSavedGroups(FileStore& store, ListID list) {
    ViewSpec view;
    view.list = list;
    view.filter = QueryFilter::duplicatesOnly();
    view.includeFolderRows = true;
    std::map<int64_t, DuplicateGroup> byNumber;
    store.views().forEachRecord(
        view, {ColumnID::duplicateGroup, ColumnID::size, ColumnID::date}, [&](FileRecord&& record) {
            if (record.isDirectory) return true;
            std::optional<CellValue> cell = record.value(ColumnID::duplicateGroup);
            std::optional<int64_t> number = cell ? cell->intValue() : std::nullopt;
            if (!number) return true;
            // Creates an empty set only at a number's first row; later rows get the existing one,
            // and `fresh` keeps them from overwriting its size.
            auto [it, fresh] = byNumber.try_emplace(*number);
            DuplicateGroup& group = it->second;
            if (fresh) {
                group.number = *number;
                group.fileSize = record.size().value_or(0);
            }
            group.members.push_back(savedGroupMember(record));
            return true;
        });
    std::vector<DuplicateGroup> groups;
    for (auto& [number, group] : byNumber) {
        if (group.members.size() < 2) continue;
        sortMembersByPath(group.members);
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace kel
