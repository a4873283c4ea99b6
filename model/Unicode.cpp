/*
 * Looks up ICU's shared normalisers on first use and keeps a reference to each in a function-local
 * static, whose initialisation C++ makes thread-safe. ICU owns the instances, so they must not be
 * deleted.
 */
#include "model/Unicode.h"

#include <stdexcept>

namespace kel {

namespace {

using Getter = const icu::Normalizer2* (*)(UErrorCode&);

const icu::Normalizer2& checked(Getter get) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = get(status);
    if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU normalizer unavailable");
    return *n;
}

}  // namespace

// If checked throws, the static stays uninitialised and the next call tries again.
const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2& instance = checked(&icu::Normalizer2::getNFCInstance);
    return instance;
}

const icu::Normalizer2& nfdNormalizer() {
    static const icu::Normalizer2& instance = checked(&icu::Normalizer2::getNFDInstance);
    return instance;
}

const icu::Normalizer2& nfkdNormalizer() {
    static const icu::Normalizer2& instance = checked(&icu::Normalizer2::getNFKDInstance);
    return instance;
}

}  // namespace kel
