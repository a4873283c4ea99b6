/*
 * Turns file contents into SHA-256 digests, either of the whole file or of its head, tail and
 * stated size. The path overloads open the file and supply a fresh buffer, then hand over to the
 * overloads that take an open file. Those feed a DigestState block by block and return its hex
 * text with the number of bytes read. A failed open or read leaves as a HashError carrying the
 * system's error number.
 */
#include "analysis/duplicates/ContentHasher.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "metadata/DigestState.h"

namespace kel {

// The base is initialised before the members, so the message reads `path` before it is moved from.
HashError::HashError(FilePath path, int errorNumber)
    : std::runtime_error("Cannot read " + path.text() + ": " + std::strerror(errorNumber)),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

namespace ContentHasher {
namespace {

// Never shrinks, so a reused buffer may hold old bytes past the latest read: hash only the count a
// read returned.
void ensureCapacity(std::vector<unsigned char>& buffer, int64_t size) {
    if (int64_t(buffer.size()) < size) buffer.resize(size_t(size));
}

// Reads up to `length` bytes at `offset` into `buffer`, until that many are
// in or the end of the file; interrupted reads are retried.
int64_t readSpan(const RegularFile& file, const FilePath& path, int64_t offset, int64_t length,
                 unsigned char* buffer) {
    int64_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(file.fd(), buffer + got, size_t(length - got), off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw HashError(path, errno);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

RegularFile openForHashing(const FilePath& path) {
    auto opened = RegularFile::open(path);
    if (auto* failure = std::get_if<RegularFile::Failure>(&opened))
        throw HashError(path, failure->errorNumber);
    return std::move(std::get<RegularFile>(opened));
}

ContentDigest sha256(const FilePath& path, const CancellationToken& cancel) {
    RegularFile file = openForHashing(path);
    std::vector<unsigned char> buffer;
    return sha256(file, path, cancel, buffer);
}

ContentDigest sha256(const RegularFile& file, const FilePath& path, const CancellationToken& cancel,
                     std::vector<unsigned char>& buffer) {
    ensureCapacity(buffer, kChunkSize);
    DigestState state(ChecksumAlgorithm::sha256);
    int64_t total = 0;
    for (;;) {
        cancel.throwIfCancelled();
        ssize_t n = ::pread(file.fd(), buffer.data(), size_t(kChunkSize), off_t(total));
        if (n < 0) {
            // The token is looked at again before the retry.
            if (errno == EINTR) continue;
            throw HashError(path, errno);
        }
        if (n == 0) break;
        state.update(buffer.data(), size_t(n));
        // The running total is also the next offset, so a short read just continues where it
        // stopped.
        total += n;
    }
    return {state.finishHex(), total};
}

std::string partialDigest(const FilePath& path, int64_t size, int64_t chunk) {
    return partialSHA256(path, size, chunk).digest;
}

ContentDigest partialSHA256(const FilePath& path, int64_t size, int64_t chunk) {
    RegularFile file = openForHashing(path);
    std::vector<unsigned char> buffer;
    return partialSHA256(file, path, size, chunk, buffer);
}

ContentDigest partialSHA256(const RegularFile& file, const FilePath& path, int64_t size,
                            int64_t chunk, std::vector<unsigned char>& buffer) {
    // A chunk of zero or less would read nothing and leave only the size to tell files apart.
    chunk = std::max<int64_t>(chunk, 1);
    ensureCapacity(buffer, chunk);
    DigestState state(ChecksumAlgorithm::sha256);
    const int64_t head = readSpan(file, path, 0, chunk, buffer.data());
    // Must come before the tail is read, which overwrites the same buffer.
    state.update(buffer.data(), size_t(head));
    // Head and tail may overlap: with size 5 and chunk 4 the tail starts at 1, so bytes 1 to 3 are
    // hashed twice and 8 bytes are reported.
    const int64_t tail =
        readSpan(file, path, std::max<int64_t>(0, size - chunk), chunk, buffer.data());
    state.update(buffer.data(), size_t(tail));
    unsigned char sizeBytes[8];
    const uint64_t bits = uint64_t(size);
    // Shifts fix the byte order on any machine: 258 gives 2, 1, then six zeros.
    for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    state.update(sizeBytes, sizeof sizeBytes);
    return {state.finishHex(), head + tail};
}

std::string hexString(const unsigned char* digest32) {
    return hexText(digest32, 32);
}

}  // namespace ContentHasher
}  // namespace kel
