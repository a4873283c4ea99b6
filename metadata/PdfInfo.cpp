#include "metadata/PdfInfo.h"

#include <string>

#include "metadata/MediaModule.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"

namespace kel {

namespace {

// The texts as poppler gave them become text.
std::optional<PdfInfo> wellFormed(std::optional<PdfInfo> info) {
    if (!info) return info;
    for (std::optional<std::string>* field :
         {&info->title, &info->author, &info->creator, &info->subject})
        if (*field) **field = lossyUtf8(**field);
    return info;
}

std::optional<PdfInfo> infoOfBytes(std::string_view bytes) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    return wellFormed(module->pdfInfo(bytes));
}

std::optional<PdfInfo> infoInPlace(const RegularFile& file) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    // poppler opens by name: give it the descriptor's /proc name so that it
    // reads the very file checked before.
    return wellFormed(module->pdfInfoOfFile(file.procPath()));
}

std::optional<PdfInfo> infoOfFile(const FilePath& path) {
    auto file = RegularFile::openIfRegular(path);
    if (!file) return std::nullopt;
    // Read in place, poppler opens the file again and reads it a few
    // hundred bytes at a time; a small file costs fewer calls read whole.
    if (auto bytes = file->readWhole(kWholePdfReadLimit)) return infoOfBytes(*bytes);
    if (file->keepsAccessTime())
        if (auto bytes = file->readWhole(kWholePdfReadLimitKeepingAccessTime))
            return infoOfBytes(*bytes);
    return infoInPlace(*file);
}

}  // namespace

std::optional<PdfInfo> readPdfInfo(const FilePath& path) {
    return infoOfFile(path);
}

std::optional<int64_t> pdfPageCount(const FilePath& path) {
    std::optional<PdfInfo> info = infoOfFile(path);
    if (!info) return std::nullopt;
    return info->pageCount;
}

std::optional<PdfInfo> pdfInfoInMemory(std::string bytes) {
    return infoOfBytes(bytes);
}

std::optional<PdfInfo> pdfInfoInPlace(const FilePath& path) {
    auto file = RegularFile::openIfRegular(path);
    if (!file) return std::nullopt;
    return infoInPlace(*file);
}

}  // namespace kel
