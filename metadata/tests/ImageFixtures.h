// Shared helpers of the image reader tests: the committed fixtures, a
// scratch folder, and small file utilities.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/FilePath.h"

namespace kel::imagetest {

inline std::string fixturePath(const char* name) {
    return std::string(KEL_TEST_DATA_DIR) + "/" + name;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A fresh folder under the temporary directory, removed with its contents.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kel-image-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // A copy of a fixture inside the folder.
    std::string copyOf(const char* fixture, const std::string& name) const {
        std::string target = file(name);
        writeBytes(target, readBytes(fixturePath(fixture)));
        return target;
    }

  private:
    std::string path_;
};

}  // namespace kel::imagetest
