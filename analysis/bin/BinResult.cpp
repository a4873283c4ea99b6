/*
 * Converts the result of a Bin run to JSON and back, and maps reason sentences to the kinds used
 * for counting. The kind of a skipped entry is not stored; reading derives it from the sentence
 * through skipKindOfReason(), so the wording of the reasons is part of the stored format.
 */
#include "analysis/bin/BinResult.h"

namespace kel {

Json BinResult::Moved::toJson() const {
    Json j = Json::object();
    j["path"] = path.text();
    if (binPath) j["binPath"] = binPath->text();
    return j;
}

BinResult::Moved BinResult::Moved::fromJson(const Json& value) {
    json::expectObject(value);
    Moved m;
    m.path = FilePath(json::requireString(value, "path"));
    // An absent binPath stays empty, which keeps "moved, place unknown" apart from a known place.
    if (std::optional<std::string> bin = json::optionalString(value, "binPath"))
        m.binPath = FilePath(*bin);
    return m;
}

Json BinResult::Skipped::toJson() const {
    Json j = Json::object();
    j["path"] = path.text();
    j["reason"] = reason;
    return j;
}

BinResult::Skipped BinResult::Skipped::fromJson(const Json& value) {
    json::expectObject(value);
    std::string reason = json::requireString(value, "reason");
    // Must come before the return, which moves `reason` away.
    const SkipKind kind = skipKindOfReason(reason);
    return {FilePath(json::requireString(value, "path")), std::move(reason), kind};
}

Json BinResult::toJson() const {
    Json j = Json::object();
    Json list = Json::array();
    for (const Moved& m : moved) list.push_back(m.toJson());
    j["moved"] = std::move(list);
    // The moved-from list is given a fresh array before it is filled again.
    list = Json::array();
    for (const Skipped& s : skipped) list.push_back(s.toJson());
    j["skipped"] = std::move(list);
    list = Json::array();
    for (const Skipped& s : failed) list.push_back(s.toJson());
    j["failed"] = std::move(list);
    j["bytesFreed"] = bytesFreed;
    if (cancelled) j["cancelled"] = true;
    return j;
}

BinResult BinResult::fromJson(const Json& value) {
    json::expectObject(value);
    BinResult r;
    for (const Json& m : json::requireArray(value, "moved")) r.moved.push_back(Moved::fromJson(m));
    for (const Json& s : json::requireArray(value, "skipped"))
        r.skipped.push_back(Skipped::fromJson(s));
    for (const Json& s : json::requireArray(value, "failed"))
        r.failed.push_back(Skipped::fromJson(s));
    r.bytesFreed = json::requireInt64(value, "bytesFreed");
    // Absent means false, matching toJson(), which writes the key only for a stopped run.
    if (const Json* stopped = json::optional(value, "cancelled"))
        r.cancelled = json::asBool(*stopped);
    return r;
}

int64_t BinResult::skippedOf(SkipKind kind) const {
    int64_t count = 0;
    // Entries of `failed` are not counted, whatever their kind.
    for (const Skipped& s : skipped) count += s.kind == kind ? 1 : 0;
    return count;
}

std::string keeperUnreadableReason(const FilePath& keep) {
    // skipKindOfReason() recognises this sentence by its beginning and end, so the wording must
    // change in both places together.
    return "the copy to keep (" + keep.text() + ") cannot be read";
}

BinResult::SkipKind skipKindOfReason(const std::string& reason) {
    using Kind = BinResult::SkipKind;
    // Whole sentences are compared: "missing" and "missing or unreadable" are separate reasons
    // that share a kind, and one added full stop would give `other`.
    if (reason == kSameFileReason) return Kind::sameFile;
    if (reason == kUnreadableReason || reason == kMissingReason) return Kind::unreadable;
    if (reason == kChangedReason || reason == kSizeChangedReason || reason == kModifiedReason)
        return Kind::changed;
    if (reason == kOutsideReason) return Kind::outside;
    // The path in the middle varies: "the copy to keep (/a/x) cannot be read" is recognised for
    // whatever path stands there.
    if (reason.starts_with("the copy to keep (") && reason.ends_with(") cannot be read"))
        return Kind::unreadable;
    return Kind::other;
}

}  // namespace kel
