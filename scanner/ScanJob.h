// The body of one scan's thread: resolve the roots, walk them, report the
// structure, put every item into path order, turn the items into record
// batches, and end the event buffer. Everything it produces leaves through
// the buffer.
#pragma once

#include <memory>
#include <vector>

#include "metadata/FolderSizer.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "scanner/EventBuffer.h"
#include "scanner/ScannerSettings.h"

namespace kel {

struct ScanSink {
    bool wantsStructure = false;
    std::shared_ptr<EventBuffer> buffer;
};

class ScanJob {
  public:
    ScanJob(ScannerSettings scanner, std::vector<FilePath> roots, ScanSink sink,
            CancellationToken cancellation);

    // Never throws: a failure or a cancellation ends the buffer.
    void run();

  private:
    struct Totals {
        int64_t examined = 0;
        std::vector<CollectedItem> items;
        int64_t collected = 0;  // items of the roots walked completely
        std::vector<FilePath> unreadableFolders;
    };

    // Sizes the outermost folders among the items in advance, a few at a
    // time, so that every folder's size is later answered from the sizer's
    // memory. Throws only CancellationError.
    void prepareFolderSizes(const std::vector<CollectedItem>& items,
                            const std::vector<ScanRoot>& roots, FolderSizer& sizer);

    ScannerSettings scanner_;
    std::vector<FilePath> roots_;
    ScanSink sink_;
    CancellationToken cancellation_;
};

}  // namespace kel
