/*
 * Sizes the frame of a copy's thumbnail and renders its picture on the pool. The bytes go back to
 * the receiver's thread through a weak pointer, so a receiver that is gone gets no call. A failed
 * render still calls `done`, with empty bytes.
 */
#include "app/duplicates/CopyThumbnailLoads.h"

#include <QPointer>

#include <algorithm>
#include <memory>

#include "app/model/Posting.h"

namespace kel {

namespace {

ThumbnailBytes providerPicture(const FilePath& file, double side, double scale) {
    return ThumbnailProvider::shared()->thumbnail(file, side, side, scale, ThumbnailFormat::png());
}

}  // namespace

// Side 88 gives 88 × 66 with an icon of 48, since 0.6 × 88 = 52.8 is capped; side 32 gives 32 × 32
// with an icon of 19.2.
CopyThumbnailFrame copyThumbnailFrame(double side) {
    const bool large = side > 60;
    CopyThumbnailFrame frame;
    frame.width = side;
    frame.height = large ? side * 0.75 : side;
    frame.cornerRadius = large ? 8 : 4;
    frame.inset = large ? 6 : 2;
    frame.iconSide = std::min(0.6 * side, 48.0);
    return frame;
}

CopyThumbnailLoads::CopyThumbnailLoads(QThreadPool& pool, Render render, ScopedAccess::Hooks access)
    : pool_(pool),
      render_(render ? std::move(render) : Render(providerPicture)),
      access_(std::move(access)) {}

void CopyThumbnailLoads::load(const CopyThumbnailRequest& request, const FolderAccess& folders,
                              QObject* receiver, Done done) const {
    if (request.path.empty()) return;
    QPointer<QObject> weak(receiver);
    pool_.start([request, folders = FolderAccess(folders), weak, render = render_, hooks = access_,
                 done = std::move(done)]() mutable {
        ThumbnailBytes bytes;
        {
            // The inner block ends the access as soon as the render returns or throws, before the
            // result is posted.
            ScopedAccess access({request.path}, {request.root}, folders, hooks);
            try {
                bytes = render(request.path, request.side, request.scale);
            } catch (...) {
                // No picture: the type icon stays.
            }
        }
        postTo(weak, [done = std::move(done), bytes = std::move(bytes)]() mutable {
            done(std::move(bytes));
        });
    });
}

}  // namespace kel
