// Optional operations that precede or replace single steps of an
// extraction, so that a caller can observe or slow down those steps and
// substitute the media reader. Each may be called from any thread and for
// several items at once. An empty function is an absent hook.
#pragma once

#include <functional>

#include "metadata/AVInfo.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

struct ExtractionHooks {
    // Called first, before anything else of the item is read.
    std::function<void(const FilePath& item)> beforeExtract;
    // Used instead of the built-in media reader for audio and video items,
    // under the media gate like the reader it replaces. `cancel` is set when
    // the gate gave up on the read; honouring it is optional.
    std::function<AVInfo(const FilePath& item, bool isVideo, const CancellationToken& cancel)>
        mediaReader;
    // Called immediately before the item's attributes are read, on the
    // thread that reads them.
    std::function<void(const FilePath& item)> beforeSpotlight;
};

}  // namespace kel
