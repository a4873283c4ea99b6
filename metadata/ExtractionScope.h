// What one item's extraction already knows about the item, so that the
// readers it calls need not ask the system again: the status read at its
// start and the names of the item's extended attributes (listed on first
// use, once for all the attributes the readers look up).
//
// The extractor installs a scope on its thread for the extraction of each
// item, and on the gate threads that read for that item. Readers ask by
// path: outside any scope, or about another path, they learn nothing and
// ask the system as before. Nothing outlives the extraction, so nothing can
// go stale from one scan to the next.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/FileRevision.h"
#include "model/FilePath.h"

namespace kel {

// The status of the item itself (a final symbolic link not followed).
struct ItemStatus {
    mode_t mode = 0;
    FileRevision revision;

    bool isRegularFile() const { return S_ISREG(mode); }
};

// Shared by the threads working for one item; safe to use from any of them.
class ItemFacts {
  public:
    ItemFacts(FilePath item, std::optional<ItemStatus> status)
        : item_(std::move(item)), status_(status) {}
    ItemFacts(const ItemFacts&) = delete;
    ItemFacts& operator=(const ItemFacts&) = delete;

    const FilePath& item() const { return item_; }
    const std::optional<ItemStatus>& status() const { return status_; }

    // True when `name` is certainly not an extended attribute of the item.
    // False when the names cannot be listed, or are being listed on another
    // thread at this moment (which is not worth waiting for): the caller
    // then reads the name itself.
    bool lacksAttribute(std::string_view name);

  private:
    enum class Listing : uint8_t { notListed, listing, listed, unlistable };

    FilePath item_;
    std::optional<ItemStatus> status_;
    std::atomic<Listing> listing_{Listing::notListed};
    std::vector<std::string> attributeNames_;  // complete once listing_ is listed
};

class ExtractionScope {
  public:
    // Installs `facts` (which may be null: no facts) on the calling thread
    // until the scope ends; the scope it hides comes back then.
    explicit ExtractionScope(std::shared_ptr<ItemFacts> facts);
    ~ExtractionScope();
    ExtractionScope(const ExtractionScope&) = delete;
    ExtractionScope& operator=(const ExtractionScope&) = delete;

    // The facts of this thread's innermost scope when they are about
    // `item`; nullptr otherwise.
    static ItemFacts* factsAbout(const FilePath& item);
    // This thread's facts, to install on a thread working for the same item.
    static std::shared_ptr<ItemFacts> current();

  private:
    std::shared_ptr<ItemFacts> facts_;
    ExtractionScope* outer_;
};

// The status the extraction of `item` read, when `item` is in scope.
std::optional<ItemStatus> knownStatus(const FilePath& item);

// The revision of `item` when it is in scope and was a regular file.
std::optional<FileRevision> knownRevision(const FilePath& item);

// True when `item` is in scope and certainly has no attribute `name`.
bool knownToLackAttribute(const FilePath& item, std::string_view name);

}  // namespace kel
