// Property lists (XML and binary) from extended attributes and files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metadata/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kel::decodePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
