/*
 * Chooses a storage class from the bytes when binding, and turns whichever class a row holds back
 * into bytes when reading.
 */
#include "store/types/StoredBytes.h"

#include "model/Text.h"

namespace kel {

void bindFileSystemBytes(db::Statement& statement, int index, std::string_view bytes) {
    // An empty path passes, so it is stored as empty TEXT rather than NULL; both read back as
    // empty bytes.
    if (isValidUtf8(bytes))
        statement.bindText(index, bytes);
    else
        statement.bindBlob(index, db::Blob(bytes).bytes);
}

std::string readFileSystemBytes(const db::Row& row, int column) {
    switch (row.storageClass(column)) {
        case db::StorageClass::blob: {
            auto view = row.blobView(column);
            return std::string(reinterpret_cast<const char*>(view.data()), view.size());
        }
        case db::StorageClass::null:
            return {};
        default:
            return std::string(row.textView(column));
    }
}

}  // namespace kel
