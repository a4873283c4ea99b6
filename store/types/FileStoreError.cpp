/*
 * Builds each store error from a kind, a payload and a finished sentence, and reads the payload
 * back. The factories are the way in, because the constructor is private; the sentence goes to
 * std::runtime_error and comes back through what(). The accessors test which type the payload
 * holds, not the kind, so asking for a payload the error doesn't carry gives a default value
 * instead of throwing.
 */
#include "store/types/FileStoreError.h"

namespace kel {

FileStoreError FileStoreError::listNotFound(ListID id) {
    return {Kind::listNotFound, id, "No " + id.description() + " in the store."};
}

FileStoreError FileStoreError::folderNotFound(FolderID id) {
    return {Kind::folderNotFound, id, "No " + id.description() + " in the store."};
}

FileStoreError FileStoreError::invalidRecordID(int64_t record) {
    return {Kind::invalidRecordID, record,
            "Record id " + std::to_string(record) + " is outside 0..<2^32."};
}

FileStoreError FileStoreError::duplicateRecordID(int64_t record) {
    return {Kind::duplicateRecordID, record,
            "Record id " + std::to_string(record) + " appears twice in one list."};
}

FileStoreError FileStoreError::unsupportedSchema(int64_t version) {
    return {Kind::unsupportedSchema, version,
            "The library uses schema version " + std::to_string(version) +
                ", newer than this build understands."};
}

FileStoreError FileStoreError::notALibrary(FilePath path) {
    // The sentence must exist before the return, where path is moved into the payload and can no
    // longer be read. The other two path factories keep the same order.
    std::string text = path.text() + " is not a Kelvane library.";
    return {Kind::notALibrary, std::move(path), text};
}

FileStoreError FileStoreError::notAPlainList(ListID id) {
    return {Kind::notAPlainList, id,
            "Rows can't be added to " + id.description() +
                ": it is a folder's scan or isn't finished."};
}

FileStoreError FileStoreError::writerClosed() {
    return {Kind::writerClosed, std::monostate{},
            "The list writer is already finished or cancelled."};
}

FileStoreError FileStoreError::readOnlyLibrary(FilePath path) {
    std::string text = "The library " + path.text() + " is read-only, so it can\u2019t be changed.";
    return {Kind::readOnlyLibrary, std::move(path), text};
}

FileStoreError FileStoreError::outdatedLibrary(FilePath path) {
    std::string text = "The library " + path.text() +
                       " was made by an earlier version and has to be updated before it can "
                       "be read.";
    return {Kind::outdatedLibrary, std::move(path), text};
}

ListID FileStoreError::listID() const {
    auto p = std::get_if<ListID>(&payload_);
    return p ? *p : ListID();
}

FolderID FileStoreError::folderID() const {
    auto p = std::get_if<FolderID>(&payload_);
    return p ? *p : FolderID();
}

// Returns 0 both for a stored 0 and for an error without a number, so only kind() tells them
// apart.
int64_t FileStoreError::number() const {
    auto p = std::get_if<int64_t>(&payload_);
    return p ? *p : 0;
}

const FilePath& FileStoreError::path() const {
    // The result is a reference, so the fallback must outlive the call. A path that was found
    // lives only as long as this error.
    static const FilePath empty;
    auto p = std::get_if<FilePath>(&payload_);
    return p ? *p : empty;
}

}  // namespace kel
