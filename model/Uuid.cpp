/*
 * Makes, parses and prints 16-byte identifiers. random fills the bytes from the kernel and then
 * stamps the version and variant bits, while parse and text convert between the bytes and the
 * 36-character form with matching dash positions.
 */
#include "model/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include "model/Hasher.h"

namespace kel {

namespace {

void fillRandom(uint8_t* out, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from what is filled.
        ssize_t n = getrandom(out + filled, size - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        filled += static_cast<size_t>(n);
    }
    if (filled == size) return;
    // getrandom is missing only on very old kernels; random_device reads
    // the same entropy pool through /dev/urandom.
    std::random_device device;
    for (; filled < size; ++filled) out[filled] = static_cast<uint8_t>(device());
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDashPosition(size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

Uuid Uuid::random() {
    Bytes bytes;
    fillRandom(bytes.data(), bytes.size());
    // The high half is replaced and the low half stays random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Only the top two bits are fixed: 0xFF becomes 0xBF.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // 36 characters less 4 dashes leave 32 digits, which keeps nibble / 2 within the 16 bytes.
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    size_t nibble = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int d = hexDigit(text[i]);
        if (d < 0) return std::nullopt;
        // The even digit fills the high half, the odd one is ORed in below: "A7" gives 0xA0, then
        // 0xA7. This needs bytes to start zeroed.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (nibble % 2 ? d : d << 4));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes before these bytes land at characters 8, 13, 18 and 23, where parse expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[bytes_[i] >> 4];
        out += kDigits[bytes_[i] & 0x0F];
    }
    return out;
}

uint64_t Uuid::hash() const {
    Hasher h;
    h.feed(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
    return h.value();
}

}  // namespace kel
