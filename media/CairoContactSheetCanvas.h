// The contact sheet's drawing surface (export/contact/ContactSheetCanvas.h)
// with cairo's PDF surface and pango's layout in the pinned "DejaVu Sans",
// hinting off, so the same records give the same document on every machine.
#pragma once

#include <memory>

#include "export/contact/ContactSheetCanvas.h"
#include "metadata/MediaModule.h"

namespace kel::media {

// Nothing when no PDF surface can be made over `sink`.
std::unique_ptr<ContactSheetCanvas> makeCairoContactSheetCanvas(
    double pageWidth, double pageHeight, const ContactSheetTextStyles& styles, PdfByteSink sink);

}  // namespace kel::media
