// A file system as a table for drive decisions: identities of paths and
// the mounts, changeable while checks run on other threads.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bookmark.h"

namespace kel::testing {

// The file system as a table: identities of paths and the mounts.
class FakeDisks : public BookmarkEnvironment {
  public:
    void set(const std::string& path, uint64_t inode, std::optional<std::string> uuid) {
        std::lock_guard g(lock_);
        items_[path] = Identity{inode, std::move(uuid), FilePath(path)};
    }
    void remove(const std::string& path) {
        std::lock_guard g(lock_);
        items_.erase(path);
    }
    void mount(const std::string& point, std::optional<std::string> uuid,
               const std::string& root = "/") {
        std::lock_guard g(lock_);
        mounts_.push_back({FilePath(point), FilePath(root), std::move(uuid)});
    }
    void unmountAll() {
        std::lock_guard g(lock_);
        mounts_.clear();
    }
    std::optional<Identity> identify(const FilePath& path) const override {
        std::lock_guard g(lock_);
        ++identified;
        auto it = items_.find(path.bytes());
        if (it == items_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Mount> mounts() const override {
        std::lock_guard g(lock_);
        return mounts_;
    }
    mutable int64_t identified = 0;

  private:
    mutable std::mutex lock_;
    std::map<std::string, Identity> items_;
    std::vector<Mount> mounts_;
};

}  // namespace kel::testing
