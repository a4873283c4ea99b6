// A running digest of one of the four checksum algorithms, over OpenSSL's
// EVP interface. One state per caller; states are not shared between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "metadata/ChecksumAlgorithm.h"

namespace kel {

class DigestState {
  public:
    explicit DigestState(ChecksumAlgorithm algorithm);
    DigestState(DigestState&&) noexcept;
    DigestState& operator=(DigestState&&) noexcept;
    ~DigestState();

    ChecksumAlgorithm algorithm() const { return algorithm_; }

    void update(const void* data, size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

    // The digest as lower-case hex text. The state is spent afterwards.
    std::string finishHex();

  private:
    struct Context;
    ChecksumAlgorithm algorithm_;
    std::unique_ptr<Context> context_;
};

// Lower-case hex text of digest bytes, high nibble first, no separators.
std::string hexText(const void* bytes, size_t size);
// Appends the bytes that `hex` spells and returns true when it is lower-case
// hex text of even, non-zero length (what hexText writes); else returns false
// and leaves `out` as it was.
bool appendHexBytes(std::string& out, std::string_view hex);

}  // namespace kel
