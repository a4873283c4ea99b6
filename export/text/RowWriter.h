// One text format as the text run drives it: a header, one text per record
// (with its line end) and a footer, each appended to the caller's string.
// A writer serves one run on one thread; row() may change its state.
#pragma once

#include <cstdint>
#include <string>

#include "model/FileRecord.h"

namespace kel {

class RowWriter {
  public:
    virtual ~RowWriter() = default;
    // Whether header() needs the number of records (only HTML's does).
    virtual bool needsCount() const { return false; }
    // `count` is the source's record count when needsCount(), else 0.
    virtual void header(int64_t count, std::string& out) = 0;
    virtual void row(const FileRecord& record, std::string& out) = 0;
    virtual void footer(std::string& out) = 0;
};

}  // namespace kel
