// Items of a comparison as tests spell them: a path, a size, a date, a
// checksum word and an identity, each optional.
#pragma once

// Tables of items name only the fields that matter; the rest stay empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <optional>
#include <string>

#include "store/diff/DiffEngine.h"

namespace kel::testing {

struct ItemSpec {
    int64_t row = 0;
    std::string path;
    std::optional<int64_t> size;
    std::optional<double> modified;
    std::optional<uint64_t> digest;  // the last word; the others are 0
    std::optional<std::pair<int32_t, uint64_t>> ident;
    bool folder = false;
    std::optional<double> created;
    FileKind kind = FileKind::other;
};

inline DiffEngine::Item diffItem(const ItemSpec& s) {
    DiffEngine::Item item;
    item.row = s.row;
    item.setPath(s.path);
    item.setSize(s.size);
    item.setModified(s.modified);
    item.setCreated(s.created);
    if (s.digest) item.setDigest(DiffEngine::Digest{0, 0, 0, *s.digest});
    if (s.ident) item.setIdent(DiffEngine::Ident{s.ident->first, s.ident->second});
    item.isFolder = s.folder;
    item.kind = s.folder ? FileKind::folder : s.kind;
    return item;
}

}  // namespace kel::testing
