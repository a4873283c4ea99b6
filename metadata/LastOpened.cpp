/*
 * Finds when an item was last opened by asking several sources in turn, and keeps the stored names
 * of the sources. lastOpened takes the recently used record first, then the access time, then the
 * extended attribute, and the first that yields a date ends the search. The free functions hold no
 * state. The object keeps one cache, filled by volumeRecordsAccess, of which devices record access
 * times.
 */
#include "metadata/LastOpened.h"

#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <cstring>
#include <string>

#include "metadata/ExtendedAttributes.h"
#include "metadata/ExtractionScope.h"
#include "model/ReachablePath.h"

namespace kel {

std::string_view rawValue(LastOpenedSource source) {
    switch (source) {
        case LastOpenedSource::spotlight:
            return "spotlight";
        case LastOpenedSource::lastUsedDateAttribute:
            return "lastUsedDateAttribute";
    }
    // Reached only by a value outside the enumerators.
    return "spotlight";
}

std::optional<LastOpenedSource> lastOpenedSourceFromRawValue(std::string_view text) {
    if (text == "spotlight") return LastOpenedSource::spotlight;
    if (text == "lastUsedDateAttribute") return LastOpenedSource::lastUsedDateAttribute;
    return std::nullopt;
}

Json toJson(LastOpenedSource source) {
    return Json(std::string(rawValue(source)));
}

LastOpenedSource lastOpenedSourceFromJson(const Json& value) {
    std::string text = json::asString(value);
    if (auto source = lastOpenedSourceFromRawValue(text)) return *source;
    throw DecodingError::dataCorrupted(
        "Cannot initialize LastOpenedSource from invalid String value " + text);
}

namespace LastOpened {

std::optional<TimePoint> decodeLastUsedDate(std::string_view bytes) {
    if (bytes.size() < 16) return std::nullopt;
    auto littleEndian = [&bytes](size_t at) {
        uint64_t v = 0;
        // The cast to an unsigned byte prevents sign extension from filling the higher bits. Bytes
        // 01 02 followed by zeros give 1 | 2 << 8 = 513.
        for (size_t i = 0; i < 8; ++i)
            v |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
        return static_cast<int64_t>(v);
    };
    int64_t seconds = littleEndian(0);
    int64_t nanoseconds = littleEndian(8);
    // Zero and negative seconds count as no date. With seconds 10 and nanoseconds 500000000 the
    // result is 10.5.
    if (seconds <= 0) return std::nullopt;
    return TimePoint::fromUnixSeconds(static_cast<double>(seconds) +
                                      static_cast<double>(nanoseconds) / 1e9);
}

std::optional<TimePoint> lastUsedDate(const FilePath& item) {
    char buffer[16];
    std::string name = foreignAttributeName(kAttributeName);
    if (knownToLackAttribute(item, name)) return std::nullopt;
    ssize_t n = ::lgetxattr(ReachablePath(item).c_str(), name.c_str(), buffer, sizeof buffer);
    // Covers failure (-1) too. A value longer than the buffer also fails the call, so it gives no
    // date here.
    if (n < 16) return std::nullopt;
    return decodeLastUsedDate(std::string_view(buffer, 16));
}

std::optional<TimePoint> accessDate(const AccessStatus& status) {
    // Equal times give nothing: modified 100 and accessed 100 is no reading, accessed 101 is.
    if (!status.accessed || !status.modified || !(*status.accessed > *status.modified))
        return std::nullopt;
    return status.accessed;
}

}  // namespace LastOpened

bool LastOpenedSources::volumeRecordsAccess(const FilePath& item, dev_t device) const {
    {
        // The lock is not held during statvfs, which can be slow. Two threads may therefore both
        // append the same device; the search above takes the first entry.
        std::lock_guard lock(mutex_);
        for (const auto& [known, records] : volumes_)
            if (known == device) return records;
    }
    struct statvfs volume {};
    // A volume that can't be asked is taken not to record them: a wrong
    // access time is worse than none.
    const bool records =
        ::statvfs(ReachablePath(item).c_str(), &volume) == 0 && !(volume.f_flag & ST_NOATIME);
    std::lock_guard lock(mutex_);
    volumes_.emplace_back(device, records);
    return records;
}

std::optional<TimePoint> LastOpenedSources::lastOpened(
    const FilePath& item, const LastOpened::AccessStatus& status) const {
    if (std::optional<TimePoint> used = recentlyUsed_.lastUsed(item)) return used;
    if (status.isRegularFile) {
        // The times are compared first, so the volume is asked about only when the access time
        // could be used.
        if (std::optional<TimePoint> accessed = LastOpened::accessDate(status))
            if (volumeRecordsAccess(item, status.device)) return accessed;
    }
    return LastOpened::lastUsedDate(item);
}

}  // namespace kel
