/*
 * Computes MD5, SHA-1, SHA-256 and SHA-512 digests through OpenSSL and converts bytes to and from
 * hex text. A state is started by its constructor, fed by any number of updates and ended once by
 * finishHex, which passes the raw digest to hexText. OpenSSL failures surface as
 * std::runtime_error. appendHexBytes is the strict inverse of hexText.
 */
#include "metadata/DigestState.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kel {
namespace {

const char* evpName(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
        case ChecksumAlgorithm::md5:
            return "MD5";
        case ChecksumAlgorithm::sha1:
            return "SHA1";
        case ChecksumAlgorithm::sha256:
            return "SHA256";
        case ChecksumAlgorithm::sha512:
            return "SHA512";
    }
    return "SHA256";
}

// Each algorithm is fetched from the provider once per process; a fetch per
// file would cost more than hashing a small file.
const EVP_MD* digestMethod(ChecksumAlgorithm algorithm) {
    static const EVP_MD* const methods[] = {
        EVP_MD_fetch(nullptr, evpName(ChecksumAlgorithm::md5), nullptr),
        EVP_MD_fetch(nullptr, evpName(ChecksumAlgorithm::sha1), nullptr),
        EVP_MD_fetch(nullptr, evpName(ChecksumAlgorithm::sha256), nullptr),
        EVP_MD_fetch(nullptr, evpName(ChecksumAlgorithm::sha512), nullptr),
    };
    // The enumerator's value is the index, so the rows above must stand in the order in which the
    // enum declares its algorithms.
    const EVP_MD* method = methods[static_cast<size_t>(algorithm)];
    if (!method)
        throw std::runtime_error(std::string("The digest ") + evpName(algorithm) +
                                 " is not available.");
    return method;
}

}  // namespace

struct DigestState::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

DigestState::DigestState(ChecksumAlgorithm algorithm)
    : algorithm_(algorithm), context_(std::make_unique<Context>()) {
    // When this throws, context_ is already built, so its destructor still frees the OpenSSL
    // context.
    if (!context_->ctx || EVP_DigestInit_ex2(context_->ctx, digestMethod(algorithm), nullptr) != 1)
        throw std::runtime_error("A digest could not be started.");
}

// Defaulted here because the unique_ptr needs the complete Context to delete it. A moved-from
// state holds no context and must not be updated or finished.
DigestState::DigestState(DigestState&&) noexcept = default;
DigestState& DigestState::operator=(DigestState&&) noexcept = default;
DigestState::~DigestState() = default;

void DigestState::update(const void* data, size_t size) {
    if (size == 0) return;
    if (EVP_DigestUpdate(context_->ctx, data, size) != 1)
        throw std::runtime_error("A digest could not be updated.");
}

std::string DigestState::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, digest, &length) != 1)
        throw std::runtime_error("A digest could not be finished.");
    return hexText(digest, length);
}

std::string hexText(const void* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    auto p = static_cast<const unsigned char*>(bytes);
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first: byte 0x3a gives index 3, then index 10, hence "3a".
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 0x0f];
    }
    return out;
}

namespace {

// Upper-case digits count as invalid, so "3A" is refused where "3a" is accepted.
int lowerHexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool appendHexBytes(std::string& out, std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return false;
    for (char c : hex)
        if (lowerHexDigitValue(c) < 0) return false;
    // The whole text has been checked by now, which is why a refusal leaves `out` unchanged. `hex`
    // must not view into `out`, since the resize may move its storage.
    const size_t start = out.size();
    out.resize(start + hex.size() / 2);
    char* bytes = out.data() + start;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes[i / 2] = char(lowerHexDigitValue(hex[i]) * 16 + lowerHexDigitValue(hex[i + 1]));
    return true;
}

}  // namespace kel
