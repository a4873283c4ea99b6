// The query JSON as outside input: any bytes are read leniently or refused
// with DecodingError, never crash; a query read is compiled too.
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
        const kel::FileQuery query =
            kel::FileQuery::fromJson(kel::parseJson(bytes), kel::Calendar::utc());
        (void)query.toJson().dump();
        kel::CompiledQueryFilter compiled(query.filter, kel::TimePoint(), kel::Calendar::utc());
    } catch (const std::exception&) {
    }
    return 0;
}
