// The drawing surface of a contact sheet: one PDF document of equal pages,
// written through a byte sink as it is made. The renderer says what goes
// where in PDF points with the y axis pointing up, as a PDF page counts
// them; the surface turns that into its own axis in one place.
//
// The PDF surface itself (cairo and pango in pinned fonts) lives in the
// media module (metadata/MediaModule.h), so this header holds only plain
// declarations the module can implement without the programs' code.
//
// Texts arrive as well-formed UTF-8 without NUL characters, already cut to
// their room. One surface per document, used by one thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

// The font and colour of one kind of text: "DejaVu Sans", bold or regular,
// at `size` points, in an opaque grey of `grey` (0 black, 1 white).
struct ContactSheetTextStyle {
    bool bold = false;
    double size = 10;
    double grey = 0;
};

enum class ContactSheetText : int { title = 0, name = 1, detail = 2 };

using ContactSheetTextStyles = std::array<ContactSheetTextStyle, 3>;

struct ContactSheetPictureSize {
    int width = 0;
    int height = 0;
};

class ContactSheetCanvas {
  public:
    virtual ~ContactSheetCanvas() = default;

    virtual void beginPage() = 0;
    virtual void endPage() = 0;
    // Completes and closes the document; later calls do nothing. A surface
    // destroyed without it still closes its document.
    virtual void finish() = 0;
    // Whether the surface has met no error (a failed write included).
    virtual bool ok() const = 0;

    // A rectangle filled with an opaque grey; (x, y) is its bottom left.
    virtual void fill(double x, double y, double width, double height, double grey) = 0;
    // The size in pixels of an encoded picture (JPEG or PNG); nothing when
    // it is not one the surface can decode.
    virtual std::optional<ContactSheetPictureSize> pictureSize(std::string_view encoded) = 0;
    // The encoded picture scaled into the rectangle with the best filter;
    // nothing is drawn when it can't be decoded.
    virtual void drawPicture(std::string_view encoded, double x, double y, double width,
                             double height) = 0;
    // The typographic width of one line of `text`.
    virtual double textWidth(const std::string& text, ContactSheetText style) = 0;
    // One line with its baseline origin at (x, baseline).
    virtual void drawText(const std::string& text, ContactSheetText style, double x,
                          double baseline) = 0;

  protected:
    ContactSheetCanvas() = default;
    ContactSheetCanvas(const ContactSheetCanvas&) = delete;
    ContactSheetCanvas& operator=(const ContactSheetCanvas&) = delete;
};

}  // namespace kel
