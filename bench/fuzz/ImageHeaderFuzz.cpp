// Image headers and embedded metadata read from a file's bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metadata/ImageMetadataReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kel::ImageMetadataReader::propertiesOfBytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
