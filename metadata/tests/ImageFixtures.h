// Shared helpers of the image reader tests: the committed fixtures and a
// scratch folder to copy them into.
#pragma once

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

}  // namespace kel::imagetest
