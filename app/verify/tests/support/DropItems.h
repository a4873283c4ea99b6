// What the step cards' drop tests drop: a plain folder, a BagIt folder and
// a checksum file in a temporary folder, and their file URLs.
#pragma once

#include <string>

#include "model/FilePath.h"
#include "testing/TempTree.h"

namespace kel::testing {

struct DropItems {
    TempTree tree;
    FilePath plain = tree.dir("Plain");
    FilePath bag = makeBag();
    FilePath sums = tree.file("sums.sha256", "x");

    static std::string url(const FilePath& path) { return "file://" + path.bytes(); }

  private:
    FilePath makeBag() {
        const FilePath folder = tree.dir("Bag");
        tree.file("Bag/bagit.txt", "BagIt-Version: 1.0\n");
        return folder;
    }
};

}  // namespace kel::testing
