/*
 * Packs file records into shared storage and rebuilds them one at a time. append() puts the URL's
 * bytes in a block, each distinct scan root in roots_ once and the rest in an Item; record()
 * follows the Item's indices back. items_ and values_ must grow together, because record(i) uses
 * one index for both.
 */
#include "export/copy/FileCopySources.h"

#include <algorithm>

#include "export/copy/FileCopyNaming.h"

namespace kel {

static constexpr size_t kUrlBlockBytes = size_t(1) << 20;

FileCopySources::FileCopySources(FileCopyOptions::Organization organization)
    : column_(folderNameColumn(organization)) {}

FileCopySources FileCopySources::of(const std::vector<FileRecord>& records,
                                    FileCopyOptions::Organization organization) {
    FileCopySources sources(organization);
    sources.reserve(records.size());
    for (const FileRecord& record : records) sources.append(record);
    return sources;
}

void FileCopySources::reserve(size_t files) {
    items_.reserve(files);
    if (column_) values_.reserve(files);
}

void FileCopySources::append(const FileRecord& record) {
    if (record.kind == FileKind::folder) return;
    // The current size of roots_ is the index a new root will get; for a known root try_emplace
    // keeps the earlier index.
    auto [root, added] = rootIndex_.try_emplace(record.scanRoot.bytes(), uint32_t(roots_.size()));
    if (added) roots_.push_back(record.scanRoot);
    const std::string& url = record.url.bytes();
    // A URL is never split: when the last block lacks room a new one starts, larger than usual if
    // the URL needs it.
    if (urlBlocks_.empty() ||
        urlBlocks_.back().capacity() - urlBlocks_.back().size() < url.size()) {
        urlBlocks_.emplace_back().reserve(std::max(kUrlBlockBytes, url.size()));
    }
    std::string& block = urlBlocks_.back();
    // The offset is read before the bytes go in: with 30 bytes in the block, a 12-byte URL gets
    // offset 30 and length 12.
    items_.push_back({record.id, uint32_t(urlBlocks_.size() - 1), uint32_t(block.size()),
                      uint32_t(url.size()), root->second, record.kind, record.isDirectory,
                      record.isPackage});
    block += url;
    if (column_) values_.push_back(record.value(*column_));
}

FileRecord FileCopySources::record(size_t i) const {
    const Item& item = items_[i];
    FileRecord record;
    record.id = item.id;
    record.url = FilePath(urlBlocks_[item.block].substr(item.offset, item.length));
    record.kind = item.kind;
    record.isDirectory = item.isDirectory;
    record.isPackage = item.isPackage;
    record.scanRoot = roots_[item.root];
    if (column_) record.setValue(*column_, values_[i]);
    return record;
}

}  // namespace kel
