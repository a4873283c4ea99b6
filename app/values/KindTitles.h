// The two names the filters give a file kind: the plural title of the kind
// menu and its token ("Images"), and the singular name of rule summaries
// ("Image"). Neither is the data model's lower-case kind word.
#pragma once

#include <string>

#include "model/FileKind.h"

namespace kel {

std::string kindTitle(FileKind kind);
std::string kindName(FileKind kind);

}  // namespace kel
