// Where an item's date last opened comes from, and the reader of the
// last-used-date extended attribute.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "metadata/RecentlyUsed.h"
#include "model/FilePath.h"
#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

enum class LastOpenedSource : uint8_t { spotlight, lastUsedDateAttribute };

std::string_view rawValue(LastOpenedSource source);
// Exact, case-sensitive.
std::optional<LastOpenedSource> lastOpenedSourceFromRawValue(std::string_view text);
Json toJson(LastOpenedSource source);
LastOpenedSource lastOpenedSourceFromJson(const Json& value);

namespace LastOpened {

// The attribute another system keeps the date last used in: 16 bytes,
// seconds then nanoseconds since 1970, each a little-endian signed 64-bit
// number. On Linux it arrives in the user namespace.
inline constexpr const char* kAttributeName = "com.apple.lastuseddate#PS";

// The date of the item's last-used attribute (a final symbolic link is not
// followed); nothing when it is missing, shorter than 16 bytes, or holds no
// positive time.
std::optional<TimePoint> lastUsedDate(const FilePath& item);

// The 16-byte value decoded as above.
std::optional<TimePoint> decodeLastUsedDate(std::string_view bytes);

// What the item's own status says about its last use.
struct AccessStatus {
    bool isRegularFile = false;
    dev_t device = 0;
    std::optional<TimePoint> accessed;
    std::optional<TimePoint> modified;
};

// The access time as a date last opened: only when it is later than the
// modification time. Writing a file sets both; a volume mounted relatime
// (the default) moves the access time on the first read after a change and
// then at most daily, so a later access time is a read after the last write.
std::optional<TimePoint> accessDate(const AccessStatus& status);

}  // namespace LastOpened

// The sources of the date last opened on this system, in order of trust:
//  1. the desktop's record of recently used files (RecentlyUsed), read
//     once when the sources are made;
//  2. a regular file's access time, on a volume that records access times
//     (not mounted noatime) and only when later than its modification time;
//  3. the last-used-date attribute.
// A folder's access time is left out: listing it (this scan's walk among
// others) moves it. One instance serves a scan; any thread may ask it.
class LastOpenedSources {
  public:
    explicit LastOpenedSources(RecentlyUsed recentlyUsed = {})
        : recentlyUsed_(std::move(recentlyUsed)) {}
    LastOpenedSources(const LastOpenedSources&) = delete;
    LastOpenedSources& operator=(const LastOpenedSources&) = delete;

    std::optional<TimePoint> lastOpened(const FilePath& item,
                                        const LastOpened::AccessStatus& status) const;

    // Whether the volume of `item` (on `device`) records access times;
    // asked of the system once per device.
    bool volumeRecordsAccess(const FilePath& item, dev_t device) const;

  private:
    RecentlyUsed recentlyUsed_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<dev_t, bool>> volumes_;  // by device, under mutex_
};

}  // namespace kel
