// A mount table and path identities held in memory, for bookmark tests.
#pragma once

#include <map>

#include "platform/Bookmark.h"

namespace kel::testing {

class FakeBookmarkEnvironment final : public BookmarkEnvironment {
  public:
    std::map<std::string, Identity> items;  // by path bytes
    std::vector<Mount> mountList;

    std::optional<Identity> identify(const FilePath& path) const override {
        auto it = items.find(path.bytes());
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Mount> mounts() const override { return mountList; }
};

}  // namespace kel::testing
