#include "scanner/RecordAssembly.h"

#include "metadata/FileClassifier.h"
#include "metadata/MetadataExtractor.h"
#include "model/Text.h"

namespace kel {

namespace {

// A package lists as the document it stands for: an "rtfd" bundle is
// text, any other takes the kind of its extension as if it were a file.
FileKind packageKind(const FilePath& path) {
    std::string extension = asciiLowercased(path.extension());
    if (extension == "rtfd") return FileKind::text;
    return FileClassifier::kind(extension, false);
}

}  // namespace

FileRecord makeRecord(const CollectedItem& item, int64_t index, const ScanRoot& root,
                      const RecordContext& context) {
    const CancellationToken& cancellation = context.extraction.cancellation;
    cancellation.throwIfCancelled();
    const ExtractionOptions& options = *context.options;

    ExtractedItem extracted =
        extractItem(item.path, item.isDirectory, root.path, options, context.extraction);
    cancellation.throwIfCancelled();

    FileRecord record;
    record.id = index + 1;
    // Paths carry no trailing slash, folders included.
    record.url = item.path;
    record.isDirectory = item.isDirectory;
    record.isPackage = item.isPackage;
    record.scanRoot = root.path;
    record.issues = extracted.issues;
    if (context.volumes && extracted.fileNumber && extracted.device) {
        record.identity = context.volumes->identity(
            *extracted.fileNumber, static_cast<dev_t>(static_cast<uint32_t>(*extracted.device)),
            item.path);
    }
    record.kind = extracted.kind;
    record.values = std::move(extracted.values);

    if (item.isPackage && options.mode == MetadataMode::modern) {
        if (!record.values.contains(ColumnID::size) && context.extraction.folderSizer) {
            // The sizer fails only by cancellation, which ends the run.
            FolderSizer::Result measured =
                context.extraction.folderSizer->measure(item.path, cancellation);
            record.values.set(ColumnID::size, CellValue::integer(measured.size));
            record.values.set(ColumnID::folderFilesCount, CellValue::integer(measured.fileCount));
        }
        if (record.kind == FileKind::folder) record.kind = packageKind(item.path);
    }
    return record;
}

}  // namespace kel
