// Telling a listed symbolic link from a file by its stored Kind text: the
// scan types a link as the link itself (the database's "symbolic link"
// type), whatever it points to and whatever its name says, and a list
// keeps no other mark of it. A link's size, dates and emptiness are the
// link's own, not a file's, so the counts about files' use, size and
// emptiness leave links out.
//
// Threading: any thread (the type database is thread-safe).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

// The Kind texts of a symbolic link, lower-cased: the type's description in
// English and in the user's language, in both styles of kind text.
const std::vector<std::string>& symbolicLinkKinds();

// Whether `kind` is one of them, case aside.
bool isSymbolicLinkKind(std::string_view kind);

}  // namespace kel
