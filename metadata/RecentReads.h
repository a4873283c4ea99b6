// What the last few reads of file contents gave, by file revision. One
// extraction reads some files twice (an image's properties and a media
// file's streams serve both its attributes and its own fields), and these
// reads are the dearest steps of an item; an unchanged file gives the same
// answer, so the second read is answered from here.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "metadata/FileRevision.h"

namespace kel {

// A small ring of (revision, result) pairs under one lock, safe to use from
// any thread.
template <class Result>
class RecentReads {
  public:
    static constexpr size_t kCapacity = 32;

    std::optional<Result> find(const FileRevision& revision) {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.revision == revision) return e.result;
        return std::nullopt;
    }

    void store(const FileRevision& revision, Result result) {
        std::lock_guard lock(mutex_);
        if (entries_.size() < kCapacity) {
            entries_.push_back({revision, std::move(result)});
        } else {
            entries_[next_] = {revision, std::move(result)};
            next_ = (next_ + 1) % kCapacity;
        }
    }

  private:
    struct Entry {
        FileRevision revision;
        Result result;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t next_ = 0;
};

}  // namespace kel
