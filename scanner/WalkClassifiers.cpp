/*
 * Hands the walk plain functions, so classifying needs no object to outlive it; only the package
 * test needs a wrapper, to pick one flag from the traits.
 */
#include "scanner/WalkClassifiers.h"

#include "metadata/FileClassifier.h"

namespace kel {

namespace {
bool isPackageExtension(std::string_view extension) {
    return FileClassifier::traits(extension).isPackage;
}
}  // namespace

WalkClassifier fileClassifierForWalk() {
    return WalkClassifier{isPackageExtension, FileClassifier::matchesKindFilter,
                          FileClassifier::kind};
}

}  // namespace kel
