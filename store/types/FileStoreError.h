// The errors of the library store, each with its sentence. Two errors are
// equal when they are the same case with equal payloads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "model/FilePath.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class FileStoreError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        listNotFound,
        folderNotFound,
        invalidRecordID,
        duplicateRecordID,
        unsupportedSchema,
        notALibrary,
        notAPlainList,
        writerClosed,
        readOnlyLibrary,
        outdatedLibrary,
    };

    static FileStoreError listNotFound(ListID id);
    static FileStoreError folderNotFound(FolderID id);
    static FileStoreError invalidRecordID(int64_t record);
    static FileStoreError duplicateRecordID(int64_t record);
    static FileStoreError unsupportedSchema(int64_t version);
    static FileStoreError notALibrary(FilePath path);
    static FileStoreError notAPlainList(ListID id);
    static FileStoreError writerClosed();
    // The library (or its folder) can't be written.
    static FileStoreError readOnlyLibrary(FilePath path);
    // The library was made by an earlier build and must be brought up to
    // date, which only an opening that may write it does.
    static FileStoreError outdatedLibrary(FilePath path);

    Kind kind() const { return kind_; }
    // The sentence shown to the user (also what()).
    std::string message() const { return what(); }

    // Payloads; each is meaningful only for its cases.
    ListID listID() const;
    FolderID folderID() const;
    int64_t number() const;  // record id or schema version
    const FilePath& path() const;

    bool operator==(const FileStoreError& o) const {
        return kind_ == o.kind_ && payload_ == o.payload_;
    }

  private:
    using Payload = std::variant<std::monostate, ListID, FolderID, int64_t, FilePath>;
    FileStoreError(Kind kind, Payload payload, const std::string& text)
        : std::runtime_error(text), kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

}  // namespace kel
