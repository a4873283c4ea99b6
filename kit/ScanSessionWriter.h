// The writing side of a scan session: groups of record batches, encoded
// ahead by the session, are written into the list on a thread of their own,
// strictly in the order they were handed over, so that the session takes
// the next batches from the scan (and encodes them) while the previous ones
// are being written.
//
// Every group handed over is written in one write of the list writer; groups
// that wait while a write runs are written together in the next one. At most
// one group's worth of rows waits: handing over more waits for the writer.
//
// Threading: one thread (the session's) calls hand, drain and stop; the
// writing thread is the object's own. A failed write is kept and thrown by
// the next hand or drain; nothing is written after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "model/FileRecord.h"
#include "store/write/ListWriter.h"

namespace kel {

class ScanSessionWriter {
  public:
    // Batches with their rows, encoded by ListWriter::encode; the rows
    // point into the batches' records.
    struct Group {
        std::vector<std::vector<FileRecord>> batches;
        std::vector<std::vector<ListWriter::EncodedRow>> rows;
        size_t rowCount = 0;
    };

    // Writes through `writer`, which must outlive the object.
    ScanSessionWriter(ListWriter& writer, size_t rowsWaitingAtMost);
    // Stops without writing what has not begun (see stop).
    ~ScanSessionWriter();
    ScanSessionWriter(const ScanSessionWriter&) = delete;
    ScanSessionWriter& operator=(const ScanSessionWriter&) = delete;

    // Queues a group behind the ones handed over before; waits while too
    // many rows wait already. Throws the failure of an earlier write.
    void hand(Group group);
    // Waits until every group handed over is written (or, after stop,
    // dropped) and returns the rows written in all. Throws the failure of a
    // write.
    int64_t drain();
    // The rows written so far, without waiting. Throws the failure of a
    // write.
    int64_t written();
    // Ends the writing thread: the groups still waiting are written first
    // when `writeWaiting` is set, else dropped; a write already running is
    // always waited for. Never throws; a failure stays for drain.
    void stop(bool writeWaiting);

  private:
    void run();
    void throwFailure();

    ListWriter& writer_;
    const size_t rowsWaitingAtMost_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Group> waiting_;
    size_t rowsWaiting_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    bool dropWaiting_ = false;
    bool ended_ = false;  // the writing thread has returned
    int64_t rowsWritten_ = 0;
    std::exception_ptr failure_;
    // Written groups, freed by the session's thread, off the writing path.
    std::vector<Group> spent_;
    std::thread thread_;
};

}  // namespace kel
