// Content checksums of files, streamed through one reusable buffer so memory
// does not grow with the file. Only regular files are read; anything else
// fails to open. Every call owns its buffer, descriptor and digest states, so
// any number may run at once on different threads. Calls block; run them in
// background work.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "metadata/ChecksumAlgorithm.h"
#include "metadata/DigestState.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel::FileHasher {

inline constexpr int64_t kDefaultBlockSize = 1048576;
inline constexpr int64_t kMinimumBlockSize = 4096;

// Error number of a file whose size changed while it was read: the digest
// describes no state the file was ever in, and hashing it again may succeed.
inline constexpr int kChangedWhileReadingError = 11;  // EAGAIN

// A file that could not be hashed. It carries the path and the system's
// error number; callers word it themselves (usually through strerror).
class HashError : public std::runtime_error {
  public:
    enum class Kind {
        cannotOpen,  // opening failed, or the item is not a regular file
        readFailed,  // a read or status query failed, or the file changed size
    };
    HashError(Kind kind, FilePath path, int errorNumber);

    Kind kind() const { return kind_; }
    const FilePath& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

  private:
    Kind kind_;
    FilePath path_;
    int errorNumber_;
};

struct Digests {
    std::optional<std::string> md5;
    std::optional<std::string> sha256;

    bool operator==(const Digests&) const = default;
    uint64_t hash() const;
};

// The MD5 and/or SHA-256 of a file, read once for both. Asked for neither, it
// returns two absent digests without touching the file. Blocks are at least
// 4096 bytes. Fails with HashError or CancellationError (looked at before
// every read).
Digests digestsOfFile(const FilePath& path, bool md5, bool sha256,
                      int64_t blockSize = kDefaultBlockSize,
                      const CancellationToken& cancellation = {});

// The digest of a file in `algorithm`. After each non-empty block,
// `shouldContinue` is asked (false ends the call with CancellationError
// before the block is hashed), then the block is hashed and its length passed
// to `progress`. Either callback may be empty.
std::string checksumOfFile(const FilePath& path, ChecksumAlgorithm algorithm, int64_t blockSize,
                           const std::function<bool()>& shouldContinue,
                           const std::function<void(int64_t)>& progress,
                           const CancellationToken& cancellation = {});

// A cheap identity of a large file: SHA-256 over its size (8 bytes, least
// significant first), then the whole file when it is at most twice
// `sampleSize`, else its first and last `sampleSize` bytes. Fails with
// HashError only.
std::string sampledFingerprint(const FilePath& path, int64_t sampleSize);

// The MD5 and SHA-256 hex texts of a file, each empty when not asked for;
// both empty when hashing failed. Never fails.
std::pair<std::string, std::string> digestsOrEmpty(const FilePath& path, bool md5, bool sha256,
                                                   const CancellationToken& cancellation = {});

// Lower-case hex text of digest bytes.
inline std::string hexDigest(std::string_view digest) {
    return hexText(digest.data(), digest.size());
}

// For contents already in memory (an image read whole).
void updateMD5(std::string_view block, DigestState& md5);
std::string md5OfData(std::optional<std::string_view> data);

}  // namespace kel::FileHasher
