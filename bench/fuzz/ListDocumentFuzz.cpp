// List documents as outside input: read, confined and turned into records,
// or refused with an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/Calendar.h"
#include "model/ListDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const kel::KelvaneDocument document = kel::decodeDocument(bytes, kel::Calendar::utc());
        (void)kel::documentRecords(document);
        (void)kel::encodedDocument(document, false);
    } catch (const std::exception&) {
    }
    return 0;
}
