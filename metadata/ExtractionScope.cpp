/*
 * Lets the readers called during one item's extraction reuse what is already known about that
 * item. Scopes form a per-thread stack linked through outer_, and lookups consult only its top.
 * The facts themselves are shared between threads, with an atomic state guarding the attribute
 * names.
 */
#include "metadata/ExtractionScope.h"

#include <algorithm>

#include "metadata/ExtendedAttributeNames.h"

namespace kel {
namespace {

thread_local ExtractionScope* tInnermost = nullptr;

}  // namespace

bool ItemFacts::lacksAttribute(std::string_view name) {
    Listing state = listing_.load(std::memory_order_acquire);
    if (state == Listing::notListed) {
        // The first asker lists; a concurrent asker reads its name directly
        // rather than wait on a listing that may hang on a dead mount.
        if (listing_.compare_exchange_strong(state, Listing::listing, std::memory_order_acq_rel)) {
            // Only the thread that won the exchange gets here, so it writes the names without a
            // lock; the release store below publishes them.
            auto names = listExtendedAttributeNames(item_);
            if (names) attributeNames_ = std::move(*names);
            state = names ? Listing::listed : Listing::unlistable;
            listing_.store(state, std::memory_order_release);
        }
    }
    // A thread that lost the exchange has the current state in `state`, so it can still use a
    // listing that finished in the meantime.
    if (state != Listing::listed) return false;
    return std::find(attributeNames_.begin(), attributeNames_.end(), name) == attributeNames_.end();
}

ExtractionScope::ExtractionScope(std::shared_ptr<ItemFacts> facts)
    : facts_(std::move(facts)), outer_(tInnermost) {
    tInnermost = this;
}

ExtractionScope::~ExtractionScope() {
    // Scopes must end in reverse order on the thread that made them, or this would restore the
    // wrong one.
    tInnermost = outer_;
}

ItemFacts* ExtractionScope::factsAbout(const FilePath& item) {
    if (!tInnermost || !tInnermost->facts_ || tInnermost->facts_->item() != item) return nullptr;
    return tInnermost->facts_.get();
}

std::shared_ptr<ItemFacts> ExtractionScope::current() {
    return tInnermost ? tInnermost->facts_ : nullptr;
}

std::optional<ItemStatus> knownStatus(const FilePath& item) {
    if (const ItemFacts* facts = ExtractionScope::factsAbout(item)) return facts->status();
    return std::nullopt;
}

std::optional<FileRevision> knownRevision(const FilePath& item) {
    auto status = knownStatus(item);
    // Folders, symbolic links and other non-regular items give no revision, even in scope.
    if (!status || !status->isRegularFile()) return std::nullopt;
    return status->revision;
}

bool knownToLackAttribute(const FilePath& item, std::string_view name) {
    ItemFacts* facts = ExtractionScope::factsAbout(item);
    return facts && facts->lacksAttribute(name);
}

}  // namespace kel
