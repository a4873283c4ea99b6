/*
 * Builds the export errors through named factories, each pairing a kind with a finished English
 * sentence that becomes what(). Data a caller may want separately, such as the spreadsheet
 * message, the target path or the error number, travels beside that sentence.
 */
#include "export/ExportError.h"

#include <cstring>

namespace kel {
namespace {

std::string errnoText(int errorNumber) {
    // 0 means the system gave no error, so the sentence ends without a bracketed reason.
    if (errorNumber == 0) return "";
    return std::string(" (") + std::strerror(errorNumber) + ")";
}

}  // namespace

ExportError ExportError::xlsx(std::string message) {
    // Must be composed before the return, which moves message away.
    std::string sentence = "The spreadsheet could not be written: " + message;
    return {Kind::xlsx, std::move(message), sentence};
}

ExportError ExportError::noColumns() {
    return {Kind::noColumns, "", "There are no columns to export."};
}

ExportError ExportError::pdfRenderingFailed() {
    return {Kind::pdfRenderingFailed, "", "The PDF document could not be drawn."};
}

ExportError ExportError::encodingFailed() {
    return {Kind::encodingFailed, "", "The export could not be encoded."};
}

// The counts appear only in the sentence; message() stays empty, so two of these errors compare
// equal even when their counts differ.
ExportError ExportError::sourceEndedEarly(int64_t counted, int64_t delivered) {
    return {Kind::sourceEndedEarly, "",
            "The list changed while it was exported: only " + std::to_string(delivered) + " of " +
                std::to_string(counted) + " items could be read."};
}

ExportError ExportError::listDeleted() {
    return {Kind::listDeleted, "", "The list was deleted while it was exported."};
}

ExportFileError ExportFileError::noPermission(FilePath target, int errorNumber) {
    // Reads target before the return moves it into the error.
    std::string sentence = "You don't have permission to save the file " + target.text() + "." +
                           errnoText(errorNumber);
    return {Kind::noPermission, std::move(target), errorNumber, sentence};
}

ExportFileError ExportFileError::writeFailed(FilePath target, int errorNumber) {
    std::string sentence =
        "The file " + target.text() + " could not be written." + errnoText(errorNumber);
    return {Kind::writeFailed, std::move(target), errorNumber, sentence};
}

ExportFormatUnavailable::ExportFormatUnavailable(std::string_view format)
    : std::runtime_error("Exporting as " + std::string(format) +
                         " is not available yet in this build.") {}

}  // namespace kel
