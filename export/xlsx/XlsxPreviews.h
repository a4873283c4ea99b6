// Preview pictures of a workbook: thumbnails fetched for a chunk of records
// (at most 64 requests in flight), the PNG placed in a preview cell (232 ×
// 109 points at 192 DPI, orientation applied), and JPEG preview files
// written into the "img" folder beside the workbook.
//
// Preview files are created only inside the folder, through its descriptor
// and without following links: their names (prefix, counter, record name)
// lose "/" and NUL and are kept within 255 bytes, so a prefix such as
// "../x/" can never lead a write elsewhere. Pictures are decoded and
// encoded in the media module (metadata/MediaModule.h); without it a cell
// gets no picture, and the reason is written to standard error once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportOptions.h"
#include "model/FileRecord.h"

namespace kel::xlsx {

// Whether records of `kind` take part in previews (image, video, audio,
// application, pdf).
bool takesPreview(FileKind kind);

// The provider's data for each eligible record of `records`, by index;
// records the provider gives nothing for are absent.
std::map<size_t, std::string> loadThumbnails(std::span<const FileRecord> records,
                                             const ExportThumbnailProvider& provider);

struct PreviewPicture {
    std::string png;
    double width = 0;  // points: pixels × 0.5
    double height = 0;
};

// The picture of a preview cell; nothing when the data can't be decoded or
// encoded.
std::optional<PreviewPicture> previewImage(std::string_view data);

// JPEG bytes (quality 90) of the data decoded at most `maxPixels` on its
// longer side (at least 16), orientation applied; nothing on failure.
std::optional<std::string> previewJpeg(std::string_view data, int64_t maxPixels);

// "<prefix><8-digit counter>_<name without extension>.jpg", made safe as
// one file name.
std::string previewFileName(std::string_view prefix, int64_t counter, std::string_view name);

// The "img" folder of one export: created (or opened) below `parent`
// without following a link, files written inside it, and the files this
// export created removed by discardCreated().
class PreviewFolder {
  public:
    // Throws std::system_error when the folder can't be made or opened.
    PreviewFolder(const FilePath& parent, std::string prefix);
    ~PreviewFolder();
    PreviewFolder(const PreviewFolder&) = delete;
    PreviewFolder& operator=(const PreviewFolder&) = delete;

    const std::string& prefix() const { return prefix_; }
    // Writes `bytes` as `name`, replacing a file of that name; false on
    // failure (nothing of it is left).
    bool write(const std::string& name, std::string_view bytes);
    // Removes every file write() created in this export.
    void discardCreated();

    // True for the hidden names write() gives its temporary files.
    static bool isTemporaryName(std::string_view name);

  private:
    // Removes the temporary files of killed exports (unlocked ones).
    void removeAbandonedTemporaries();
    int fd_ = -1;
    std::string prefix_;
    std::vector<std::string> created_;
};

}  // namespace kel::xlsx
