/*
 * Builds the errors of scan history, each with a kind, a typed payload and a sentence composed at
 * once from the same values. Cases that need several values pack them into a small struct, and the
 * accessors search the payload by type, so a case without the wanted type yields a default.
 * Equality compares kinds first and payloads second, with its own rule for folder texts.
 */
#include "store/types/HistoryError.h"

#include "model/Text.h"

namespace kel {

HistoryError HistoryError::trackedFolderNotFound(TrackedFolderID id) {
    return {Kind::trackedFolderNotFound, id, "No " + id.description() + " in the store."};
}

HistoryError HistoryError::notAFolderScan(ListID id) {
    return {Kind::notAFolderScan, id,
            id.description() +
                " is not a scan of a single folder (several roots, dropped files or a query "
                "result)."};
}

HistoryError HistoryError::rootMismatch(ListID id, std::string folder, std::string list) {
    // Only the sentence uses lossyUtf8; the payload keeps the original bytes. The text is composed
    // first because the next statement moves both strings away.
    std::string text = id.description() + " scanned " + lossyUtf8(list) +
                       ", not the tracked folder " + lossyUtf8(folder) + ".";
    return {Kind::rootMismatch, RootMismatch{id, std::move(folder), std::move(list)}, text};
}

HistoryError HistoryError::settingsMismatch(std::vector<ScanSettingDifference> differences) {
    std::string titles;
    // Joins the titles while the vector is still intact, since it is moved into the payload below.
    // For kindFilter and quickScan the text in brackets becomes "kind filter, quick scan".
    for (ScanSettingDifference d : differences) {
        if (!titles.empty()) titles += ", ";
        titles += title(d);
    }
    return {Kind::settingsMismatch, std::move(differences),
            "The scans used different settings (" + titles + "), so they list different files."};
}

HistoryError HistoryError::baseNotComparable(ListID id, KelvaneInfo::State state) {
    const char* what = state == KelvaneInfo::State::cancelled ? "a cancelled" : "an unfinished";
    return {Kind::baseNotComparable, BaseState{id, state},
            id.description() + " is " + what + " scan and cannot be the base of a comparison."};
}

HistoryError HistoryError::targetStillScanning(ListID id) {
    return {Kind::targetStillScanning, id, id.description() + " is still being scanned."};
}

TrackedFolderID HistoryError::trackedFolderID() const {
    auto p = std::get_if<TrackedFolderID>(&payload_);
    return p ? *p : TrackedFolderID();
}

// A list identifier can sit in three payload types: alone, or inside RootMismatch or BaseState.
// The tracked-folder and settings cases hold none and give a default ListID.
ListID HistoryError::listID() const {
    if (auto p = std::get_if<ListID>(&payload_)) return *p;
    if (auto p = std::get_if<RootMismatch>(&payload_)) return p->list;
    if (auto p = std::get_if<BaseState>(&payload_)) return p->list;
    return ListID();
}

const std::vector<ScanSettingDifference>& HistoryError::differences() const {
    static const std::vector<ScanSettingDifference> none;
    auto p = std::get_if<std::vector<ScanSettingDifference>>(&payload_);
    return p ? *p : none;
}

KelvaneInfo::State HistoryError::baseState() const {
    auto p = std::get_if<BaseState>(&payload_);
    // The fallback equals a real scanning state, so check kind() before relying on the answer.
    return p ? p->state : KelvaneInfo::State::scanning;
}

bool HistoryError::operator==(const HistoryError& o) const {
    if (kind_ != o.kind_) return false;
    // Handled apart because the variant's own == would compare both folder strings byte for byte,
    // while canonicallyEqual compares them as Unicode text.
    if (auto a = std::get_if<RootMismatch>(&payload_)) {
        auto b = std::get_if<RootMismatch>(&o.payload_);
        return b && a->list == b->list && canonicallyEqual(a->folder, b->folder) &&
               canonicallyEqual(a->listedRoot, b->listedRoot);
    }
    if (auto a = std::get_if<BaseState>(&payload_)) {
        auto b = std::get_if<BaseState>(&o.payload_);
        return b && a->list == b->list && a->state == b->state;
    }
    return payload_ == o.payload_;
}

}  // namespace kel
