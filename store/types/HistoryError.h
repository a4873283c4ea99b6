// The one error of scan history and comparison. Its sentence is both what()
// and the detail the application shows under a failure. Two errors are
// equal when they are the same case with equal payloads (texts compared as
// Unicode text).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "store/types/ScanSettingDifference.h"
#include "store/types/StoreIdentifiers.h"
#include "store/types/StoreTypes.h"

namespace kel {

class HistoryError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        trackedFolderNotFound,
        notAFolderScan,
        rootMismatch,
        settingsMismatch,
        baseNotComparable,
        targetStillScanning,
    };

    // The paths of a list that scanned another folder than the tracked
    // folder it was to join (path bytes).
    struct RootMismatch {
        ListID list;
        std::string folder;      // the tracked folder's path
        std::string listedRoot;  // the folder the list scanned
        bool operator==(const RootMismatch&) const = default;
    };
    struct BaseState {
        ListID list;
        KelvaneInfo::State state = KelvaneInfo::State::scanning;
        bool operator==(const BaseState&) const = default;
    };

    static HistoryError trackedFolderNotFound(TrackedFolderID id);
    static HistoryError notAFolderScan(ListID id);
    static HistoryError rootMismatch(ListID id, std::string folder, std::string list);
    static HistoryError settingsMismatch(std::vector<ScanSettingDifference> differences);
    static HistoryError baseNotComparable(ListID id, KelvaneInfo::State state);
    static HistoryError targetStillScanning(ListID id);

    Kind kind() const { return kind_; }
    std::string message() const { return what(); }

    // Payloads; each is meaningful only for its cases.
    TrackedFolderID trackedFolderID() const;
    // The list of every case that carries one.
    ListID listID() const;
    const RootMismatch* rootMismatchPaths() const { return std::get_if<RootMismatch>(&payload_); }
    const std::vector<ScanSettingDifference>& differences() const;
    KelvaneInfo::State baseState() const;

    bool operator==(const HistoryError& o) const;

  private:
    using Payload = std::variant<TrackedFolderID, ListID, RootMismatch,
                                 std::vector<ScanSettingDifference>, BaseState>;
    HistoryError(Kind kind, Payload payload, const std::string& text)
        : std::runtime_error(text), kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

}  // namespace kel
