// The --filter option of the command-line tools: a filter in the query
// model's JSON form, parsed and compiled, or refused with an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/Calendar.h"
#include "model/CompiledQueryFilter.h"
#include "model/FileQuery.h"
#include "model/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const kel::QueryFilter filter = kel::QueryFilter::fromJson(kel::parseJson(bytes));
        kel::CompiledQueryFilter compiled(filter, kel::TimePoint(), kel::Calendar::utc());
    } catch (const std::exception&) {
    }
    return 0;
}
