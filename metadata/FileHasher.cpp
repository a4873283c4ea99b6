/*
 * Turns file contents into hex digests along two paths. Whole-file digests go through streamFile,
 * which reads front to back and hands each block to a lambda that updates one or two digest
 * states. The sampled fingerprint reads chosen ranges by position through feedRange instead. Both
 * paths open the file with openForHashing and measure against the size the opened file reports, so
 * data that ends early is an error and not a shorter digest. Failures travel as HashError and
 * cancellation as CancellationError; digestsOrEmpty turns both into empty texts.
 */
#include "metadata/FileHasher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "metadata/RegularFile.h"
#include "model/Hasher.h"

namespace kel::FileHasher {
namespace {

// The header spells this number as a literal. The build stops on a platform whose EAGAIN differs,
// since describe() passes the number to strerror.
static_assert(kChangedWhileReadingError == EAGAIN);

// For cannotOpen with ENOENT the text is "Cannot open ", the path, then ": No such file or
// directory" on Linux.
std::string describe(HashError::Kind kind, const FilePath& path, int errorNumber) {
    const char* what = kind == HashError::Kind::cannotOpen ? "Cannot open " : "Cannot read ";
    return what + path.text() + ": " + std::strerror(errorNumber);
}

RegularFile openForHashing(const FilePath& path) {
    auto opened = RegularFile::open(path);
    // A failure of the open step becomes cannotOpen; a failure of any other step becomes
    // readFailed. The error number is passed on unchanged.
    if (auto* failure = std::get_if<RegularFile::Failure>(&opened)) {
        const auto kind = failure->step == RegularFile::Failure::Step::open
                              ? HashError::Kind::cannotOpen
                              : HashError::Kind::readFailed;
        throw HashError(kind, path, failure->errorNumber);
    }
    return std::move(std::get<RegularFile>(opened));
}

// The buffer never needs to be larger than the file plus the one byte that
// shows the end, so small files do not each allocate a whole block; the
// sequence of non-empty reads is the same as with a full block.
size_t bufferSize(int64_t blockSize, int64_t fileSize) {
    // Example with the default block: a file of 10000 bytes gives (10000 / 4096 + 1) * 4096 =
    // 12288. A file of exactly 4096 bytes gets 8192, so the end still shows. With a block of 5000
    // and a file of 4500, the 8192 needed is cut back to 5000.
    const int64_t block = std::max(blockSize, kMinimumBlockSize);
    if (fileSize < 0 || fileSize >= block) return size_t(block);
    const int64_t needed = (fileSize / kMinimumBlockSize + 1) * kMinimumBlockSize;
    return size_t(std::min(block, needed));
}

// Reads the whole file block by block and hands each non-empty block to
// `consume`, which returns false to stop with cancellation.
template <class Consume>
void streamFile(const FilePath& path, int64_t blockSize, const CancellationToken& cancellation,
                Consume&& consume) {
    RegularFile file = openForHashing(path);
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const size_t capacity = bufferSize(blockSize, file.size());
    std::unique_ptr<char[]> buffer(new char[capacity]);
    int64_t total = 0;
    for (;;) {
        cancellation.throwIfCancelled();
        const ssize_t n = ::read(file.fd(), buffer.get(), capacity);
        if (n < 0) {
            // Continues at the top of the loop, so an interrupted read looks at cancellation again
            // before it is retried.
            if (errno == EINTR) continue;
            throw HashError(HashError::Kind::readFailed, path, errno);
        }
        if (n == 0) break;
        total += n;
        // A file being appended to could otherwise keep the loop reading
        // for as long as its writer writes.
        if (total > file.size())
            throw HashError(HashError::Kind::readFailed, path, kChangedWhileReadingError);
        if (!consume(buffer.get(), size_t(n))) throw CancellationError();
    }
    // A file that grew or shrank while it was read has no single digest.
    struct stat after {};
    // The two comparisons catch different changes. With a reported size of 100, a total of 80
    // means the file was cut short, while a total of 100 and a status of 120 means bytes were
    // appended after the last data was read.
    if (::fstat(file.fd(), &after) != 0) throw HashError(HashError::Kind::readFailed, path, errno);
    if (total != file.size() || int64_t(after.st_size) != file.size())
        throw HashError(HashError::Kind::readFailed, path, kChangedWhileReadingError);
}

// Positioned reads of [offset, offset + length) into the digest, in pieces
// of at most `buffer.size()` bytes. The file's end arriving early means it
// shrank while it was read.
void feedRange(const FilePath& path, int fd, int64_t offset, int64_t length,
               std::vector<char>& buffer, DigestState& digest) {
    while (length > 0) {
        // A length of 2500000 with a buffer of 1048576 bytes goes in as pieces of 1048576, 1048576
        // and 402848 bytes.
        const size_t want = size_t(std::min<int64_t>(length, int64_t(buffer.size())));
        size_t have = 0;
        // pread may return fewer bytes than asked for, so the piece is filled up before it is
        // hashed. Only a return of 0 means the end of the file.
        while (have < want) {
            const ssize_t n =
                ::pread(fd, buffer.data() + have, want - have, off_t(offset + int64_t(have)));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw HashError(HashError::Kind::readFailed, path, errno);
            }
            if (n == 0)
                throw HashError(HashError::Kind::readFailed, path, kChangedWhileReadingError);
            have += size_t(n);
        }
        digest.update(buffer.data(), have);
        offset += int64_t(have);
        length -= int64_t(have);
    }
}

}  // namespace

// The base class is initialised first, so describe() reads `path` before it is moved into path_.
HashError::HashError(Kind kind, FilePath path, int errorNumber)
    : std::runtime_error(describe(kind, path, errorNumber)),
      kind_(kind),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

uint64_t Digests::hash() const {
    Hasher h;
    // Feeding whether each text is present keeps an absent digest apart from an empty one, and an
    // MD5 alone apart from the same text held as SHA-256.
    h.feed(md5.has_value());
    if (md5) h.feed(std::string_view(*md5));
    h.feed(sha256.has_value());
    if (sha256) h.feed(std::string_view(*sha256));
    return h.value();
}

Digests digestsOfFile(const FilePath& path, bool md5, bool sha256, int64_t blockSize,
                      const CancellationToken& cancellation) {
    if (!md5 && !sha256) return {};
    std::optional<DigestState> md5State, sha256State;
    if (md5) md5State.emplace(ChecksumAlgorithm::md5);
    if (sha256) sha256State.emplace(ChecksumAlgorithm::sha256);
    // Both states see the same blocks from a single pass. The lambda never returns false, so only
    // the token can cancel this call.
    streamFile(path, blockSize, cancellation, [&](const char* data, size_t size) {
        if (md5State) md5State->update(data, size);
        if (sha256State) sha256State->update(data, size);
        return true;
    });
    Digests out;
    if (md5State) out.md5 = md5State->finishHex();
    if (sha256State) out.sha256 = sha256State->finishHex();
    return out;
}

std::string checksumOfFile(const FilePath& path, ChecksumAlgorithm algorithm, int64_t blockSize,
                           const std::function<bool()>& shouldContinue,
                           const std::function<void(int64_t)>& progress,
                           const CancellationToken& cancellation) {
    DigestState state(algorithm);
    // For an empty file neither callback runs, and the result is the digest of no bytes.
    streamFile(path, blockSize, cancellation, [&](const char* data, size_t size) {
        if (shouldContinue && !shouldContinue()) return false;
        state.update(data, size);
        if (progress) progress(int64_t(size));
        return true;
    });
    return state.finishHex();
}

std::string sampledFingerprint(const FilePath& path, int64_t sampleSize) {
    RegularFile file = openForHashing(path);
    const int64_t size = file.size();
    DigestState digest(ChecksumAlgorithm::sha256);
    // The bytes are shifted out one at a time, so the fingerprint does not depend on the host's
    // byte order: a size of 258 is hashed as 02 01 and six zeros.
    unsigned char sizeBytes[8];
    for (int i = 0; i < 8; ++i)
        sizeBytes[i] = static_cast<unsigned char>(uint64_t(size) >> (8 * i));
    digest.update(sizeBytes, sizeof sizeBytes);

    // A negative sample counts as 0, and then a non-empty file is identified by its size alone.
    const int64_t sample = std::max<int64_t>(sampleSize, 0);
    // feedRange needs a buffer of at least one byte to advance. The upper bound keeps a huge
    // sample from allocating more than one default block.
    std::vector<char> buffer(size_t(std::clamp<int64_t>(sample, 1, kDefaultBlockSize)));
    // Compares with half the size rounded up, because doubling the sample could overflow. For 9
    // bytes the half is 5: a sample of 5 reads the whole file, while a sample of 4 reads bytes 0-3
    // and 5-8 and leaves byte 4 out.
    if (sample >= size / 2 + size % 2) {  // twice the sample covers the file
        feedRange(path, file.fd(), 0, size, buffer, digest);
    } else if (sample > 0) {
        feedRange(path, file.fd(), 0, sample, buffer, digest);
        feedRange(path, file.fd(), size - sample, sample, buffer, digest);
    }
    return digest.finishHex();
}

std::pair<std::string, std::string> digestsOrEmpty(const FilePath& path, bool md5, bool sha256,
                                                   const CancellationToken& cancellation) {
    // A cancelled call returns the same empty pair as a failed one, so the result alone does not
    // tell them apart.
    try {
        Digests d = digestsOfFile(path, md5, sha256, kDefaultBlockSize, cancellation);
        return {d.md5.value_or(""), d.sha256.value_or("")};
    } catch (const HashError&) {
        return {};
    } catch (const CancellationError&) {
        return {};
    }
}

void updateMD5(std::string_view block, DigestState& md5) {
    md5.update(block);
}

// Absent data gives the same digest as empty data.
std::string md5OfData(std::optional<std::string_view> data) {
    DigestState state(ChecksumAlgorithm::md5);
    if (data) state.update(*data);
    return state.finishHex();
}

}  // namespace kel::FileHasher
