// Lists left in the scanning state by a writer that died (killed, its
// terminal closed, a full disk at commit). Only the holder of the library's
// writer lock may call this: holding it, it knows that no other writer runs,
// so every list still scanning is an interrupted one.
//
// Threading: one write through the store's writer queue, then a purge of the
// deleted lists on the calling thread.
#pragma once

#include <vector>

#include "store/types/StoreIdentifiers.h"

namespace kel {

class FileStore;

// Deletes every unsaved list left scanning (marked first, then purged; a
// purge that fails is left to a later one, the lists staying marked, so no
// view serves them) and settles every saved one as cancelled. Returns the
// lists deleted.
std::vector<ListID> discardInterruptedScans(FileStore& store);

}  // namespace kel
