/*
 * Turns a verification status into a colour and a tinted symbol. A fixed table holds a light and a
 * dark shade for each status, the palette decides between the two, and the symbol is tinted with
 * that same colour, so a symbol and a fill for one status match.
 */
#include "app/verify/widgets/VerifyStatusColor.h"

#include "app/table/widgets/FileKindColor.h"
#include "app/verify/VerifyStatusPresentation.h"
#include "app/verify/widgets/VerifyIcons.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

struct StatusColors {
    QRgb light;
    QRgb dark;
};

StatusColors statusColors(VerifyResult::Status status) {
    switch (status) {
        case VerifyResult::Status::ok:
            return {0x28a745, 0x32d74b};
        case VerifyResult::Status::changed:
            return {0xf08c00, 0xff9f0a};
        case VerifyResult::Status::missing:
            return {0xe0342b, 0xff453a};
        case VerifyResult::Status::newFile:
            return {0x0a6ee0, 0x409cff};
        case VerifyResult::Status::unreadable:
            return {0x8e8e93, 0xa8a8ae};
    }
    // A value outside the enumerators gets the grey of unreadable.
    return {0x8e8e93, 0xa8a8ae};
}

}  // namespace

QColor verifyStatusColor(VerifyResult::Status status, const QPalette& palette) {
    const StatusColors colors = statusColors(status);
    // QColor ignores the alpha bits of a plain QRgb and makes the colour opaque, so the table can
    // leave them zero.
    return QColor(isDarkPalette(palette) ? colors.dark : colors.light);
}

QPixmap verifyStatusSymbol(VerifyResult::Status status, int size, qreal ratio,
                           const QPalette& palette) {
    return tintedIcon(verifyIcon(statusPresentation(status).symbol), size, ratio,
                      verifyStatusColor(status, palette));
}

}  // namespace kel
