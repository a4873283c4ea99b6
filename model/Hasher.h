// A small streaming hash (64-bit FNV-1a over the fed bytes, finished with a
// mixer) so value types can define hashing that agrees with their equality.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kel {

class Hasher {
  public:
    void feed(std::string_view bytes) {
        feedRaw(bytes.data(), bytes.size());
        feed(static_cast<uint64_t>(bytes.size()));
    }
    void feed(uint64_t v) { feedRaw(&v, sizeof v); }
    void feed(int64_t v) { feed(static_cast<uint64_t>(v)); }
    void feed(int v) { feed(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    void feed(bool v) { feed(static_cast<uint64_t>(v ? 1 : 0)); }
    // -0.0 is fed as 0.0 so that numerically equal doubles hash alike.
    void feed(double v) {
        if (v == 0) v = 0;
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        feed(bits);
    }
    uint64_t value() const {
        uint64_t x = state_;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    }

  private:
    void feedRaw(const void* data, size_t size) {
        auto p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            state_ ^= p[i];
            state_ *= 0x100000001b3ULL;
        }
    }
    uint64_t state_ = 0xcbf29ce484222325ULL;
};

}  // namespace kel
