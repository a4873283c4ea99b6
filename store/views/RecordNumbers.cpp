#include "store/views/RecordNumbers.h"

#include <algorithm>

namespace kel {

std::vector<uint32_t> recordNumbersOf(std::span<const uint8_t> blob) {
    std::vector<uint32_t> out(blob.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = blob.data() + 4 * i;
        out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return out;
}

std::vector<uint8_t> recordNumbersBlob(const std::vector<uint32_t>& records) {
    std::vector<uint8_t> out(records.size() * 4);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* p = out.data() + 4 * i;
        p[0] = uint8_t(records[i]);
        p[1] = uint8_t(records[i] >> 8);
        p[2] = uint8_t(records[i] >> 16);
        p[3] = uint8_t(records[i] >> 24);
    }
    return out;
}

std::vector<uint32_t> sortedRecordNumbers(std::span<const RowID> rows) {
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (RowID id : rows) out.push_back(id.record());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace kel
