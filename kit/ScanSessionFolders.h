// The folders of a scan's structure, written into its list while the walk
// goes on: the scan's thread tells the roots and each folder as it finds
// them, and a thread of this object's own writes them in writes of many
// folders, so that when the structure arrives its folders are mostly in
// the list already (ListWriter::addRootsAhead, addFoldersAhead).
//
// Threading: roots and folder are called by one thread (the scan's), end
// and stop by another (the session's); the writing thread is the object's
// own. A failed write is kept and thrown by end; nothing is written after
// it.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/ScanProfile.h"
#include "store/write/ListWriter.h"

namespace kel {

class ScanSessionFolders {
  public:
    // Writes through `writer`, which must outlive the object.
    explicit ScanSessionFolders(ListWriter& writer);
    // Stops without writing what waits (see stop).
    ~ScanSessionFolders();
    ScanSessionFolders(const ScanSessionFolders&) = delete;
    ScanSessionFolders& operator=(const ScanSessionFolders&) = delete;

    // The structure's roots, once, before any folder.
    void roots(const std::vector<ScanStructure::Root>& roots);
    // The structure's next folder.
    void folder(const ScannedFolder& folder);
    // Writes what waits, waits for it and ends the writing thread. Throws
    // the failure of a write.
    void end();
    // Ends the writing thread, dropping what waits; a write already
    // running is waited for. Later calls of roots and folder do nothing.
    // Never throws.
    void stop();

    // Folders gathered before a write begins, unless the walk ends first.
    static constexpr size_t kFoldersPerWrite = 4096;

  private:
    void run();
    void finishThread(bool writeWaiting);

    ListWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::vector<ScanStructure::Root>> roots_;
    std::vector<ScannedFolder> waiting_;
    bool ending_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace kel
