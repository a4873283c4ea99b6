// Which dropped item a step card of the Verify Files window takes. A card
// takes files (the checksums card) or folders (the folder card); only the
// first local item of a drop decides, later ones are never looked at:
//   - an item that isn't a folder, or can't be examined, goes to a file
//     card and is refused by a folder card;
//   - a folder goes to a folder card, and to a file card only when it
//     holds "bagit.txt" (a BagIt bag, whose manifests the checksum reader
//     understands).
// Whether a taken file really holds checksums is for its loader to find.
//
// Threading: any thread; reads the file system (one stat and at most one
// lstat).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/FilePath.h"

namespace kel {

enum class CardAccepts : uint8_t { file, folder };

// The item a card that takes `accepts` is handed from a drop whose local
// items are `paths` (text/uri-list decoded, web addresses left out), or
// none when the drop is refused.
std::optional<FilePath> cardDropChoice(const std::vector<FilePath>& paths, CardAccepts accepts);

}  // namespace kel
