#include "app/values/KindTitles.h"

#include "app/values/KindMix.h"
#include "model/FileKindNames.h"

namespace kel {

std::string kindTitle(FileKind kind) {
    return std::string(kindDisplayName(kind));
}

std::string kindName(FileKind kind) {
    return std::string(fileKindDisplayName(kind));
}

}  // namespace kel
