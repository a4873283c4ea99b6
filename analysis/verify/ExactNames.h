// The exact names of a run's entries: which listed paths (without their
// leading "./") the run has taken, read where the entries (or the run's
// items, one for each entry in entry order) keep them and never copied. One open-addressing table
// of 4-byte entry indexes, at most three quarters full: a million entries cost 8 MB, where a
// node-based set of views costs about 40.
//
// Threading: one thread at a time. The entries or items must stay alive,
// and their paths unchanged, while the table is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/manifest/ManifestEntries.h"
#include "analysis/verify/VerifyItems.h"

namespace kel {

class ExactNames {
  public:
    // Room for every entry of `entries`. Throws std::length_error when they
    // are too many for 32-bit indexes.
    explicit ExactNames(const ManifestEntries& entries);
    // The same over the paths of `items`, whose item i stands for entry i.
    explicit ExactNames(const VerifyItems& items);

    // Takes entry `entry`'s name; false, taking nothing, when an entry
    // taken before has the same name.
    bool insert(size_t entry);
    bool contains(std::string_view name) const;
    // Lets go of the table's memory; nothing is contained afterwards.
    void clear();

  private:
    void makeRoom(size_t count);
    std::string_view pathOf(size_t entry) const;
    std::string_view nameOf(uint32_t slot) const;
    size_t firstSlot(std::string_view name) const;

    const ManifestEntries* entries_ = nullptr;  // else the items
    const VerifyItems* items_ = nullptr;
    std::vector<uint32_t> slots_;  // 0: free; else 1 + an entry's index
    size_t mask_ = 0;
};

}  // namespace kel
