// A read-only connection of its own to the library, through which the file
// table and the gallery read pages of records off the main thread, apart
// from the store's pool and its main-thread connection. One read runs at a
// time; callers on several threads wait for each other. Roots and volumes
// come from the store's shared cache, so what one reader loads serves all.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "model/FileRecord.h"
#include "store/db/DatabaseQueue.h"
#include "store/library/Library.h"
#include "store/views/Views.h"

namespace kel {

class PageReader {
  public:
    // The records of the identifiers that have a row, in the identifiers'
    // order; an identifier given twice comes back twice.
    std::vector<FileRecord> records(std::span<const RowID> ids);

  private:
    friend class Views;
    PageReader(std::shared_ptr<Library> library, std::unique_ptr<db::DatabaseQueue> queue)
        : library_(std::move(library)), queue_(std::move(queue)) {}

    std::shared_ptr<Library> library_;  // keeps the shared roots cache alive
    std::unique_ptr<db::DatabaseQueue> queue_;
};

}  // namespace kel
