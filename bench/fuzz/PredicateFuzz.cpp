// The parser of the previous version's filter text (predicate syntax).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/onboarding/PredicateSyntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kel::parsePredicate(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
