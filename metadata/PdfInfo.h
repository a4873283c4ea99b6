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
};

// Nothing when the file is not a PDF poppler can open (damaged, or locked
// with a password).
std::optional<PdfInfo> readPdfInfo(const FilePath& path);

// The page count, or nothing as above.
std::optional<int64_t> pdfPageCount(const FilePath& path);

}  // namespace kel
