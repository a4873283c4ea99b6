// The readers of the media module, one per job of the MediaModule interface
// (metadata/MediaModule.h), which the module's entry point serves.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ImageProperties.h"
#include "metadata/MediaModule.h"
#include "metadata/MediaProbe.h"
#include "metadata/PdfInfo.h"

namespace kel::media {

std::optional<MediaProbe> probeMediaFile(int fd, int64_t size, const std::string& name,
                                         const std::function<bool()>& stopped);

QImage firstVideoFrame(int fd, int64_t size, const std::string& name, int width, int height);

std::optional<PdfInfo> pdfInfoOfBytes(std::string_view bytes);
std::optional<PdfInfo> pdfInfoOfNamedFile(const std::string& name);
QImage renderFirstPdfPage(std::string_view bytes, int width, int height);
std::unique_ptr<PdfPageDrawer> openPdfPageDrawer(const std::string& name);

std::optional<PropertyDictionary> imagePropertiesOfBytes(std::string_view bytes);
std::optional<PropertyDictionary> imagePropertiesOfOpenFile(int fd);
std::optional<std::string> strippedImage(std::string_view bytes);

// Pictures (Pictures.cpp): an encoded picture's size as its header gives
// it (invalid when it is not a picture Qt reads), and its pixels as stored
// (a null image when it can't be decoded).
QSize encodedPictureSize(std::string_view encoded);
QImage decodedPicture(std::string_view encoded);
std::optional<std::string> encodedThumbnail(int fd, int64_t size, const std::string& name,
                                            int width, int height, int jpegQuality,
                                            int64_t inMemoryLimit);
std::optional<EncodedPicture> resizedPicture(std::string_view encoded, int maxPixels, int boxWidth,
                                             int boxHeight, int dotsPerInch, int jpegQuality);

}  // namespace kel::media
