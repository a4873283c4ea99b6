// Where the writers of the formats that bypass the text run plug into the
// exporter: one entry per format.
#include "export/Exporter.h"

namespace kel {

std::optional<BinaryExportWriter> Exporter::writerFor(ExportFormat format) {
    switch (format) {
        case ExportFormat::pdf:
            return std::nullopt;
        case ExportFormat::xlsx:
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace kel
