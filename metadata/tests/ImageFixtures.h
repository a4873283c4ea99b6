// Shared helpers of the image reader tests: the committed fixtures, a
// scratch folder to copy them into, and the machine's time zone set for a
// while.
#pragma once

#include <unicode/timezone.h>

#include <string>

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel::imagetest {

inline std::string fixturePath(const char* name) {
    return std::string(KEL_TEST_DATA_DIR) + "/" + name;
}

// A scratch folder whose file() names are text, with fixture copies.
class ScratchFolder : public testing::TemporaryFolder {
  public:
    ScratchFolder() : TemporaryFolder("kel-image") {}
    std::string file(const std::string& name) const { return *this / name; }
    // A copy of a fixture inside the folder.
    std::string copyOf(const char* fixture, const std::string& name) const {
        std::string target = file(name);
        testing::writeFile(target, testing::readFile(fixturePath(fixture)));
        return target;
    }
};

// While alive, the time zone the date readers take as the machine's is
// `zone` (an IANA name such as "Asia/Tokyo").
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    }
    ~ZoneScope() { icu::TimeZone::adoptDefault(saved_); }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    icu::TimeZone* saved_;
};

}  // namespace kel::imagetest
