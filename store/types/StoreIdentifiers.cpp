/*
 * Turns identifiers into text, reads them from JSON integers and checks record numbers before they
 * are packed beside a list number.
 */
#include "store/types/StoreIdentifiers.h"

#include "store/types/FileStoreError.h"

namespace kel {

namespace {
// Splits the packed value into its halves: 30064771084 is 7·2^32 + 12 and gives "7:12". The low
// half is printed as unsigned, so numbers from 2^31 up don't turn negative.
std::string memberText(int64_t raw) {
    return std::to_string(raw >> 32) + ":" +
           std::to_string(static_cast<uint32_t>(raw & 0xFFFFFFFF));
}
}  // namespace

std::string ListID::description() const {
    return "list " + std::to_string(rawValue);
}
ListID ListID::fromJson(const Json& value) {
    return ListID(json::asInt64(value));
}

RowID RowID::checked(ListID list, int64_t record) {
    // Unsigned comparison: a negative record number is out of range too.
    if (static_cast<uint64_t>(record) > 0xFFFFFFFFu) throw FileStoreError::invalidRecordID(record);
    // The cast is exact only after the check above; without it, 4294967296 would become record 0.
    return RowID(list, static_cast<uint32_t>(record));
}
std::string RowID::description() const {
    return memberText(rawValue);
}
RowID RowID::fromJson(const Json& value) {
    return RowID(json::asInt64(value));
}

std::string FolderID::description() const {
    return "folder " + memberText(rawValue);
}
FolderID FolderID::fromJson(const Json& value) {
    return FolderID(json::asInt64(value));
}

std::string TrackedFolderID::description() const {
    return "tracked folder " + std::to_string(rawValue);
}
TrackedFolderID TrackedFolderID::fromJson(const Json& value) {
    return TrackedFolderID(json::asInt64(value));
}

}  // namespace kel
