// How many rows each write transaction of the writer connection inserted,
// read from a trace of its statements: the batches a list writer wrote.
#pragma once

#include <string>
#include <vector>

#include "testing/StoreTestSupport.h"

namespace kel::testing {

// One entry per committed write that inserted rows into `file`, in order.
inline std::vector<size_t> rowsPerWrite(const WriterTrace& trace) {
    std::vector<size_t> out;
    size_t rows = 0;
    for (const std::string& statement : trace.statements()) {
        if (statement.rfind("BEGIN", 0) == 0) rows = 0;
        if (statement.rfind("INSERT INTO file (", 0) == 0) ++rows;
        if (statement.rfind("COMMIT", 0) == 0 && rows > 0) {
            out.push_back(rows);
            rows = 0;
        }
    }
    return out;
}

}  // namespace kel::testing
