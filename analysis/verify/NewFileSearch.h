// The search of a verified folder for files a manifest does not list:
// regular files only (links, devices and folders are never reported), never
// a ".DS_Store", packages entered only when asked. Runs on the caller's
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel::Verifier {

struct FoundFile {
    std::string path;  // bytes, relative to the root
    int64_t size = 0;
};

struct SearchRequest {
    FilePath folder;         // where to search (the root or its content folder)
    std::string rootPrefix;  // removed from the front of every found path
    bool packages = true;
    bool subfolders = true;
    bool hidden = false;
    std::function<bool()> shouldContinue;  // asked every 512 items; may be empty
};

struct SearchOutcome {
    std::vector<FoundFile> files;  // in enumeration order
    bool ranToEnd = true;          // false when stopped or the folder can't be listed
};

SearchOutcome searchNewFiles(const SearchRequest& request);

}  // namespace kel::Verifier
