// ICC colour profiles embedded in images.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/IccProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kel::readIccProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
