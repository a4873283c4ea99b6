// The files of one copy run, held compactly: of each record only what the
// run reads (its id, URL, kind, folder and package flags, scan root and the
// one column its organisation names folders by), the URLs' bytes end to end
// in large blocks and each scan root once. A million files take about a quarter of what
// their records would, which keeps a large run's load within memory.
//
// A value type; not safe for concurrent writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/copy/FileCopyOptions.h"
#include "model/FileRecord.h"

namespace kel {

class FileCopySources {
  public:
    // Keeps, of each record, the column `organization` names folders by.
    explicit FileCopySources(FileCopyOptions::Organization organization);
    // The files of `records` (folders left out), in their order.
    static FileCopySources of(const std::vector<FileRecord>& records,
                              FileCopyOptions::Organization organization);

    void reserve(size_t files);
    // Keeps what a run reads of `record`; a folder is left out (a package,
    // a folder of another kind, is kept).
    void append(const FileRecord& record);

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // The record of the `i`-th file with only the values the run reads.
    FileRecord record(size_t i) const;

  private:
    struct Item {
        int64_t id = 0;
        uint32_t block = 0;  // the URL's bytes: urlBlocks_[block] from offset
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t root = 0;  // an index in roots_
        FileKind kind = FileKind::other;
        bool isDirectory = false;
        bool isPackage = false;
    };

    std::optional<ColumnID> column_;
    // URLs' bytes end to end in blocks that never grow past their first
    // capacity, so holding more never copies what is held.
    std::vector<std::string> urlBlocks_;
    std::vector<Item> items_;
    std::vector<std::optional<CellValue>> values_;  // beside items_, when column_ is set
    std::vector<FilePath> roots_;
    std::unordered_map<std::string, uint32_t> rootIndex_;
};

}  // namespace kel
