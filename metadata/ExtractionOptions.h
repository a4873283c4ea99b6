// What one extraction is asked to do: the metadata mode, which optional
// steps run, and the time-outs of the scan's two gates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "metadata/LastOpened.h"
#include "model/Json.h"
#include "model/ScanProfile.h"

namespace kel {

// legacy reproduces the previous major version's metadata values; modern is
// what scans use.
enum class MetadataMode : uint8_t { legacy, modern };

std::string_view rawValue(MetadataMode mode);
// Exact, case-sensitive: "Modern" and "" give nothing.
std::optional<MetadataMode> metadataModeFromRawValue(std::string_view text);
Json toJson(MetadataMode mode);
MetadataMode metadataModeFromJson(const Json& value);
uint64_t hashValue(MetadataMode mode);

inline constexpr double kDefaultGateTimeoutSeconds = 15.0;

struct ExtractionOptions {
    MetadataMode mode = MetadataMode::legacy;
    // Only what the file system gives directly (no attribute source, image,
    // media, page count or supplemental fill-in).
    bool quickScan = false;
    bool calculateChecksums = false;
    bool md5 = false;
    bool sha256 = false;
    bool calculateFolderSizes = false;
    // Legacy: an image's MD5 is that of the image re-encoded without metadata.
    bool legacyImageMD5 = false;
    // Legacy: run the supplemental fill-in and the PDF page count.
    bool supplementalMetadata = false;
    LastOpenedSource lastOpenedSource = LastOpenedSource::spotlight;
    // Whether a folder sizer the extractor makes for itself counts hidden items.
    bool includeHidden = false;
    double mediaTimeout = kDefaultGateTimeoutSeconds;
    // Absent: the scanner derives it from the processor count.
    std::optional<int64_t> maxConcurrentMedia;
    double blockingCallTimeout = kDefaultGateTimeoutSeconds;

    // The legacy-mode options of the previous version's scanner: time-outs
    // 15 s, hidden items not counted, media concurrency left to the scanner.
    static ExtractionOptions legacy(bool quickScan, bool calculateChecksums, bool md5, bool sha256,
                                    bool calculateFolderSizes, bool legacyImageMD5,
                                    bool supplementalMetadata, LastOpenedSource lastOpenedSource);

    bool operator==(const ExtractionOptions&) const = default;
    uint64_t hash() const;
};

// The options of a scan of `profile` in `mode`. The checksums follow the
// profile's column list (an absent list wants both, an empty list neither);
// the time-outs are always 15 s, whatever the profile.
ExtractionOptions extractionOptions(const ScanProfile& profile, MetadataMode mode);

}  // namespace kel
