// Helpers shared by the library tests: a store in a temporary folder, a
// trace of the writer's statements, and records to write.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <limits>
#include "model/FileRecord.h"
#include "store/FileStore.h"

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

inline FileStore::Options testOptions() {
    FileStore::Options o;
    o.maximumReaderCount = 2;
    o.busyTimeout = 5;
    return o;
}

// The same for a store whose finished lists all get their own indexes
// (`indexesEveryList`), or none do, whatever their size: two such stores on
// one library read a list through its indexes and without them.
inline FileStore::Options listIndexingOptions(bool indexesEveryList) {
    FileStore::Options o = testOptions();
    o.indexThreshold = indexesEveryList ? 0 : std::numeric_limits<int64_t>::max();
    return o;
}

// Every statement the writer connection runs, as SQLite expands it.
class WriterTrace {
  public:
    explicit WriterTrace(FileStore& store) : store_(store) {
        store_.pool().writeWithoutTransaction([&](db::Connection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &WriterTrace::callback, this);
        });
    }
    ~WriterTrace() {
        store_.pool().writeWithoutTransaction(
            [&](db::Connection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
    }
    std::vector<std::string> statements() const {
        std::lock_guard lock(mutex_);
        return statements_;
    }
    size_t count(std::string_view fragment) const {
        size_t n = 0;
        for (const std::string& s : statements())
            if (s.find(fragment) != std::string::npos) ++n;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        statements_.clear();
    }

  private:
    static int callback(unsigned, void* context, void* statement, void* sqlText) {
        auto* self = static_cast<WriterTrace*>(context);
        const char* text = static_cast<const char*>(sqlText);
        std::string s = text ? text : "";
        // Statements run inside triggers and virtual tables start with "--".
        if (s.rfind("--", 0) == 0) return 0;
        (void)statement;
        std::lock_guard lock(self->mutex_);
        self->statements_.push_back(std::move(s));
        return 0;
    }
    FileStore& store_;
    mutable std::mutex mutex_;
    std::vector<std::string> statements_;
};

inline FileRecord fileRecord(int64_t id, const std::string& path, const std::string& root,
                             std::optional<int64_t> size = std::nullopt,
                             FileKind kind = FileKind::other) {
    FileRecord r;
    r.id = id;
    r.url = FilePath(path);
    r.scanRoot = FilePath(root);
    r.kind = kind;
    r.setValue(ColumnID::name, CellValue::text(r.url.name()));
    r.setValue(ColumnID::path, CellValue::text(path));
    if (size) r.setValue(ColumnID::size, CellValue::integer(*size));
    return r;
}

inline FileRecord folderRecord(int64_t id, const std::string& path, const std::string& root) {
    FileRecord r = fileRecord(id, path, root, std::nullopt, FileKind::folder);
    r.isDirectory = true;
    return r;
}

}  // namespace kel::testing
