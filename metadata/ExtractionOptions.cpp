/*
 * Converts the metadata mode to and from text and JSON, and builds and hashes extraction options.
 * Options come either from explicit legacy flags or from a scan profile plus a mode. Both routes
 * fill a plain value that can be compared and hashed.
 */
#include "metadata/ExtractionOptions.h"

#include <string>

#include "model/Hasher.h"

namespace kel {

std::string_view rawValue(MetadataMode mode) {
    return mode == MetadataMode::modern ? "modern" : "legacy";
}

// Accepts exactly the two texts that rawValue writes, so a mode survives a round trip through text
// or JSON.
std::optional<MetadataMode> metadataModeFromRawValue(std::string_view text) {
    if (text == "legacy") return MetadataMode::legacy;
    if (text == "modern") return MetadataMode::modern;
    return std::nullopt;
}

Json toJson(MetadataMode mode) {
    return Json(std::string(rawValue(mode)));
}

MetadataMode metadataModeFromJson(const Json& value) {
    std::string text = json::asString(value);
    // An unknown mode is an error rather than a fallback to a default, and the message quotes the
    // text.
    if (auto mode = metadataModeFromRawValue(text)) return *mode;
    throw DecodingError::dataCorrupted("Cannot initialize MetadataMode from invalid String value " +
                                       text);
}

uint64_t hashValue(MetadataMode mode) {
    Hasher h;
    h.feed(rawValue(mode));
    return h.value();
}

ExtractionOptions ExtractionOptions::legacy(bool quickScan, bool calculateChecksums, bool md5,
                                            bool sha256, bool calculateFolderSizes,
                                            bool legacyImageMD5, bool supplementalMetadata,
                                            LastOpenedSource lastOpenedSource) {
    // Fields not set below keep the defaults of the struct: 15-second time-outs, hidden items not
    // counted and no media limit.
    ExtractionOptions o;
    o.mode = MetadataMode::legacy;
    o.quickScan = quickScan;
    o.calculateChecksums = calculateChecksums;
    o.md5 = md5;
    o.sha256 = sha256;
    o.calculateFolderSizes = calculateFolderSizes;
    o.legacyImageMD5 = legacyImageMD5;
    o.supplementalMetadata = supplementalMetadata;
    o.lastOpenedSource = lastOpenedSource;
    return o;
}

// Covers the same fields as the defaulted equality. A field added to the struct joins the equality
// by itself but has to be fed here by hand, or options differing only in it will share a hash.
uint64_t ExtractionOptions::hash() const {
    Hasher h;
    h.feed(rawValue(mode));
    for (bool flag : {quickScan, calculateChecksums, md5, sha256, calculateFolderSizes,
                      legacyImageMD5, supplementalMetadata})
        h.feed(flag);
    h.feed(rawValue(lastOpenedSource));
    h.feed(includeHidden);
    h.feed(mediaTimeout);
    // The flag keeps an absent limit distinct from a limit of any number.
    h.feed(maxConcurrentMedia.has_value());
    if (maxConcurrentMedia) h.feed(*maxConcurrentMedia);
    h.feed(blockingCallTimeout);
    return h.value();
}

ExtractionOptions extractionOptions(const ScanProfile& profile, MetadataMode mode) {
    ExtractionOptions o;
    o.mode = mode;
    o.quickScan = profile.quickScan;
    o.calculateChecksums = profile.calculateChecksums;
    o.calculateFolderSizes = profile.calculateFolderSizes;
    o.includeHidden = profile.includeHidden;
    o.md5 = profile.wants(ColumnID::md5);
    o.sha256 = profile.wants(ColumnID::sha256);
    // From here on the values are the same for every profile.
    o.legacyImageMD5 = true;
    o.supplementalMetadata = false;
    o.lastOpenedSource = LastOpenedSource::spotlight;
    o.mediaTimeout = kDefaultGateTimeoutSeconds;
    o.blockingCallTimeout = kDefaultGateTimeoutSeconds;
    o.maxConcurrentMedia = std::nullopt;
    return o;
}

}  // namespace kel
