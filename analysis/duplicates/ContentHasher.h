// SHA-256 digests of file contents for the analyses that compare files: the
// digest of a whole file, and the cheap partial digest of a file's head and
// tail together with the size the caller believes it has.
//
// Only regular files are read (RegularFile: a FIFO or device is refused
// before a byte is read, so no digest can hang). Every operation blocks
// while it reads and shares no state with any other call, so any number of
// calls may run at once on different threads.
//
// Whole-file digests look at a cancellation token before every block of
// `kChunkSize` bytes; partial digests read at most twice their chunk and
// never look.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "metadata/RegularFile.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

// A file that cannot be opened or read.
class HashError : public std::runtime_error {
  public:
    enum class Kind {
        unreadable,  // the open or a read failed with `errorNumber`
    };
    HashError(FilePath path, int errorNumber);

    Kind kind() const { return Kind::unreadable; }
    // The path exactly as it was handed to the hasher.
    const FilePath& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

  private:
    FilePath path_;
    int errorNumber_;
};

// A digest as 64 lower-case hexadecimal digits, with the bytes read for it.
struct ContentDigest {
    std::string digest;
    int64_t bytesRead = 0;

    bool operator==(const ContentDigest&) const = default;
};

namespace ContentHasher {

// The read block of a whole-file digest and the unit between two
// cancellation tests.
inline constexpr int64_t kChunkSize = 1 << 20;

// The SHA-256 of the whole file at `path`, read up to its end, whatever its
// size. HashError when it can't be opened or read; CancellationError when
// `cancel` is set before a block is read (the file is opened first, so an
// unopenable file still gives HashError).
ContentDigest sha256(const FilePath& path, const CancellationToken& cancel = {});

// The same over an open file, read from its start with positioned reads,
// into `buffer` (grown to kChunkSize when smaller) so that a worker reading
// many files needs one buffer. `path` only names the file in errors.
ContentDigest sha256(const RegularFile& file, const FilePath& path, const CancellationToken& cancel,
                     std::vector<unsigned char>& buffer);

// The partial digest: SHA-256 of the first `chunk` bytes, the `chunk` bytes
// from max(0, size - chunk), and `size` as a signed 64-bit little-endian
// integer. A file shorter than `size` simply gives fewer tail bytes. Equal
// partial digests don't mean equal contents: it is a prefilter only.
std::string partialDigest(const FilePath& path, int64_t size, int64_t chunk);
// The same with the bytes of head and tail read.
ContentDigest partialSHA256(const FilePath& path, int64_t size, int64_t chunk);
// The same over an open file, with the caller's buffer (grown to `chunk`).
ContentDigest partialSHA256(const RegularFile& file, const FilePath& path, int64_t size,
                            int64_t chunk, std::vector<unsigned char>& buffer);

// 32 digest bytes as 64 lower-case hexadecimal digits, high nibble first.
std::string hexString(const unsigned char* digest32);

// Opens `path` for hashing: the regular file, or HashError with the
// system's error number (EINVAL for an item that is not a regular file,
// EISDIR for a folder).
RegularFile openForHashing(const FilePath& path);

}  // namespace ContentHasher

}  // namespace kel
