/*
 * Lets Exiv2 read an already open descriptor as one of its inputs, without changing the file.
 * Reads go through pread at a position kept here, so the descriptor's own offset is neither used
 * nor moved. The size is fixed at construction and bounds seeking and mapping. Writing calls
 * report nothing written, transfer throws, and the descriptor is not closed here.
 */
#include "media/ExivDescriptorIo.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kel {

ExivDescriptorIo::ExivDescriptorIo(int fd, int64_t size) : fd_(fd), size_(size) {}

ExivDescriptorIo::~ExivDescriptorIo() {
    munmap();
}

// Only rewinds and clears the flags, as the descriptor is open already.
int ExivDescriptorIo::open() {
    position_ = 0;
    eof_ = false;
    failed_ = false;
    return 0;
}

int ExivDescriptorIo::close() {
    munmap();
    return 0;
}

long ExivDescriptorIo::write(const Exiv2::byte*, long) {
    return 0;
}

long ExivDescriptorIo::write(Exiv2::BasicIo&) {
    return 0;
}

int ExivDescriptorIo::putb(Exiv2::byte) {
    return EOF;
}

Exiv2::DataBuf ExivDescriptorIo::read(long count) {
    Exiv2::DataBuf buffer(count > 0 ? count : 0);
    const long n = read(buffer.pData_, buffer.size_);
    if (n < 0) throw Exiv2::Error(Exiv2::kerInputDataReadFailed);
    // A short read shortens the buffer to the bytes that arrived.
    buffer.size_ = n;
    return buffer;
}

long ExivDescriptorIo::read(Exiv2::byte* buffer, long count) {
    if (count <= 0) return 0;
    long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, buffer + done, size_t(count - done), off_t(position_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed_ = true;
            break;
        }
        if (n == 0) break;
        done += long(n);
        position_ += n;
    }
    // Set after a failure as well as at the end of the file; error() tells them apart. Bytes read
    // before a failure are still returned.
    if (done < count) eof_ = true;
    return done;
}

int ExivDescriptorIo::getb() {
    Exiv2::byte b = 0;
    return read(&b, 1) == 1 ? b : EOF;
}

void ExivDescriptorIo::transfer(Exiv2::BasicIo&) {
    throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "ExivDescriptorIo::transfer");
}

int ExivDescriptorIo::seek(long offset, Position from) {
    int64_t base = 0;
    if (from == cur) base = position_;
    if (from == end) base = size_;
    // With size 100, -10 from the end gives 90. Position 100 is allowed, 101 is not, and a refused
    // seek leaves the position alone.
    const int64_t target = base + offset;
    // As the library's memory input: no position before the start or past
    // the end.
    if (target < 0) return 1;
    if (target > size_) {
        eof_ = true;
        return 1;
    }
    position_ = target;
    eof_ = false;
    return 0;
}

Exiv2::byte* ExivDescriptorIo::mmap(bool writeable) {
    if (writeable) throw Exiv2::Error(Exiv2::kerFailedToMapFileForReadWrite, path(), "read only");
    // Repeated calls share one mapping, which stays valid until munmap, close or destruction.
    if (mapped_) return static_cast<Exiv2::byte*>(mapped_);
    // The system refuses to map zero bytes, so an empty file gives null.
    if (size_ <= 0) return nullptr;
    void* mapped = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED)
        throw Exiv2::Error(Exiv2::kerCallFailed, path(), std::strerror(errno), "mmap");
    mapped_ = mapped;
    return static_cast<Exiv2::byte*>(mapped_);
}

int ExivDescriptorIo::munmap() {
    if (!mapped_) return 0;
    const int result = ::munmap(mapped_, size_t(size_));
    mapped_ = nullptr;
    return result;
}

long ExivDescriptorIo::tell() const {
    return long(position_);
}

size_t ExivDescriptorIo::size() const {
    return size_t(size_);
}

bool ExivDescriptorIo::isopen() const {
    return true;
}

int ExivDescriptorIo::error() const {
    return failed_ ? 1 : 0;
}

bool ExivDescriptorIo::eof() const {
    return eof_;
}

std::string ExivDescriptorIo::path() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

}  // namespace kel
