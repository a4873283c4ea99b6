// Page counts and document information of PDF files through poppler. The
// file is opened only when it is a regular file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/FilePath.h"

namespace kel {

struct PdfInfo {
    int64_t pageCount = 0;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> creator;
    std::optional<std::string> subject;
    std::string version;  // "1.7"

    bool operator==(const PdfInfo&) const = default;
};

// Files up to this size are read whole, in one call, and parsed in memory;
// larger ones are read in place. Up to about here one copy costs less than
// the many small reads poppler makes in place.
inline constexpr int64_t kWholePdfReadLimit = 1024 * 1024;
// poppler reads in place by opening the file again by name, without the
// O_NOATIME of our descriptor, which would move the file's access time.
// Where the descriptor keeps it, files up to this size are read whole
// instead; past it the memory of a copy counts for more.
inline constexpr int64_t kWholePdfReadLimitKeepingAccessTime = 64 * 1024 * 1024;

// Nothing when the file is not a PDF poppler can open (damaged, or locked
// with a password).
std::optional<PdfInfo> readPdfInfo(const FilePath& path);

// The page count, or nothing as above.
std::optional<int64_t> pdfPageCount(const FilePath& path);

// The information of a PDF file's bytes held in memory, and of a file read
// in place whatever its size: for the same bytes both give the same answer.
std::optional<PdfInfo> pdfInfoInMemory(std::string bytes);
std::optional<PdfInfo> pdfInfoInPlace(const FilePath& path);

}  // namespace kel
