/*
 * Copies the model's static names into strings, the plural for titles, the singular for summaries.
 */
#include "app/values/KindTitles.h"

#include "model/FileKindNames.h"

namespace kel {

std::string kindTitle(FileKind kind) {
    return std::string(fileKindPluralName(kind));
}

std::string kindName(FileKind kind) {
    return std::string(fileKindDisplayName(kind));
}

}  // namespace kel
