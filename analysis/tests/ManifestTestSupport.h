// Small helpers for the manifest and verifier tests: files written into a
// temporary folder, and hashes of a given length.
#pragma once

#include <fstream>
#include <string>

#include "analysis/manifest/Manifest.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

inline void writeBytes(const FilePath& path, const std::string& bytes) {
    std::ofstream out(path.bytes(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A hash of `length` hex digits made of one repeated digit.
inline std::string hexOf(size_t length, char digit = 'a') {
    return std::string(length, digit);
}

inline FilePath pathIn(const TemporaryFolder& folder, const std::string& name = {}) {
    return name.empty() ? FilePath(folder.path().bytes()) : folder.file(name);
}

}  // namespace kel::testing
