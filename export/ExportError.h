// The export engine's own errors. Failures of record sources, of the file
// system (ExportFileError) and cancellation (CancellationError) pass through
// the engine unchanged; only what the engine itself decides is an
// ExportError. Two errors are equal when they are the same case and, for
// xlsx, carry equal messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/FilePath.h"

namespace kel {

class ExportError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        xlsx,                // the spreadsheet writer failed; message() is its own text
        noColumns,           // there is no column to write
        pdfRenderingFailed,  // no PDF drawing target could be made
        encodingFailed,      // declared for callers; the engine never raises it
        sourceEndedEarly,    // the records ended before the number the source counted
        listDeleted,         // the stored list was deleted while its records were read
    };

    static ExportError xlsx(std::string message);
    static ExportError noColumns();
    static ExportError pdfRenderingFailed();
    static ExportError encodingFailed();
    static ExportError sourceEndedEarly(int64_t counted, int64_t delivered);
    static ExportError listDeleted();

    Kind kind() const { return kind_; }
    // The spreadsheet writer's message for xlsx; empty for the other cases.
    const std::string& message() const { return message_; }

    bool operator==(const ExportError& o) const {
        return kind_ == o.kind_ && message_ == o.message_;
    }

  private:
    ExportError(Kind kind, std::string message, const std::string& sentence)
        : std::runtime_error(sentence), kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

// A file export that could not reach its target. The path is always the
// target's (never the hidden temporary file's); the error number is the
// system's, 0 when there is none.
class ExportFileError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        noPermission,  // the temporary file beside the target could not be created
        writeFailed,   // writing, synchronising or moving the file onto the target failed
    };

    static ExportFileError noPermission(FilePath target, int errorNumber);
    static ExportFileError writeFailed(FilePath target, int errorNumber);

    Kind kind() const { return kind_; }
    const FilePath& target() const { return target_; }
    int errorNumber() const { return errorNumber_; }

  private:
    ExportFileError(Kind kind, FilePath target, int errorNumber, const std::string& sentence)
        : std::runtime_error(sentence),
          kind_(kind),
          target_(std::move(target)),
          errorNumber_(errorNumber) {}

    Kind kind_;
    FilePath target_;
    int errorNumber_;
};

// A format whose writer is not part of this build.
class ExportFormatUnavailable : public std::runtime_error {
  public:
    explicit ExportFormatUnavailable(std::string_view format);
};

}  // namespace kel
