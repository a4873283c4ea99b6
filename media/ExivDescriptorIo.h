// The metadata library's input over an open file's descriptor. Handed a
// name, the library would open the file again, and that open would lack
// the O_NOATIME the descriptor was opened with: every image it read would
// have its access time moved. Reads here go through the descriptor itself.
//
// Read only: every write fails. The descriptor stays the caller's and must
// outlive the object; one object is used by one thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "media/Exiv2.h"

namespace kel {

class ExivDescriptorIo final : public Exiv2::BasicIo {
  public:
    ExivDescriptorIo(int fd, int64_t size);
    ~ExivDescriptorIo() override;

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long count) override;
    long write(Exiv2::BasicIo& source) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte* buffer, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& source) override;
    int seek(long offset, Position from) override;
    // The whole file mapped read-only, as the library's own file input does.
    Exiv2::byte* mmap(bool writeable = false) override;
    int munmap() override;
    long tell() const override;
    size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

  private:
    int fd_;
    int64_t size_;
    int64_t position_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    void* mapped_ = nullptr;
};

}  // namespace kel
