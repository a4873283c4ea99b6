// The process's ICU normalisers, fetched once. ICU's instances live as long
// as the process and are safe to use from any thread. Each getter throws
// std::runtime_error when ICU's data does not provide the normaliser.
#pragma once

#include <unicode/normalizer2.h>

namespace kel {

const icu::Normalizer2& nfcNormalizer();
const icu::Normalizer2& nfdNormalizer();
const icu::Normalizer2& nfkdNormalizer();

}  // namespace kel
