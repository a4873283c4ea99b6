// Reads everything the system lists about one file or folder. The scanner
// calls it once per collected item, from several workers at once.
#pragma once

#include "metadata/AttributeSource.h"
#include "metadata/ExtractedItem.h"
#include "metadata/ExtractionHooks.h"
#include "metadata/ExtractionOptions.h"
#include "metadata/FolderSizer.h"
#include "metadata/LastOpened.h"
#include "metadata/MediaGate.h"
#include "metadata/MimeDatabase.h"
#include "model/FilePath.h"

namespace kel {

// What an extraction may share with the others of a scan. Every member is
// optional: without gates reads run directly on the calling thread, without
// a folder sizer each folder gets its own, without an attribute source the
// built-in one is used, without last-opened sources the date last opened
// comes from the item alone (no desktop record), without a MIME database
// the process's types the files.
struct ExtractionContext {
    FolderSizer* folderSizer = nullptr;
    MediaGate* mediaGate = nullptr;
    MediaGate* blockingGate = nullptr;
    const ExtractionHooks* hooks = nullptr;
    AttributeSource* attributeSource = nullptr;
    const LastOpenedSources* lastOpened = nullptr;
    const mime::Database* mimeTypes = nullptr;  // read once for the scan
    CancellationToken cancellation;
};

// Fails only with CancellationError, when `context.cancellation` is cancelled
// while the item's checksums are computed: what cannot be read stays
// absent, and a read a gate gave up on is recorded in the item's issues.
// `root` is the scan root the item was found under (empty: none); the level
// column counts components below it.
ExtractedItem extractItem(const FilePath& item, bool isDirectory, const FilePath& root,
                          const ExtractionOptions& options, const ExtractionContext& context = {});

// The built-in attribute source, shared by the process.
AttributeSource& builtInAttributeSource();

}  // namespace kel
