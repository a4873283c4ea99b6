// The body of one scan's thread: resolve the roots, walk them, report the
// structure, put every item into path order, turn the items into record
// batches, and end the event buffer. Everything it produces leaves through
// the buffer.
#pragma once

#include <memory>
#include <vector>

#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "scanner/EventBuffer.h"
#include "scanner/Scanner.h"

namespace kel {

struct ScanSink {
    bool wantsStructure = false;
    std::shared_ptr<EventBuffer> buffer;
};

class ScanJob {
  public:
    ScanJob(Scanner scanner, std::vector<FilePath> roots, ScanSink sink,
            CancellationToken cancellation);

    // Never throws: a failure or a cancellation ends the buffer.
    void run();

  private:
    struct Totals {
        int64_t examined = 0;
        std::vector<CollectedItem> items;
        std::vector<FilePath> unreadableFolders;
    };

    void emitRecords(const std::vector<CollectedItem>& items, const std::vector<ScanRoot>& roots,
                     const Totals& totals, ProgressThrottle& throttle);

    Scanner scanner_;
    std::vector<FilePath> roots_;
    ScanSink sink_;
    CancellationToken cancellation_;
};

}  // namespace kel
