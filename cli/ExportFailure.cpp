/*
 * Runs an export callback and turns what it throws into the command's own errors, finishing the
 * progress line before each message so that the two don't mix.
 */
#include "cli/ExportFailure.h"

#include <cstdio>

#include "cli/CommandLine.h"
#include "export/ExportError.h"
#include "export/text/TextOutput.h"
#include "model/Cancellation.h"

namespace kel::cli {

void exportReportingFailures(ProgressLine& line, const std::string& shownTarget,
                             const std::string& otherFailure, const std::function<void()>& write) {
    // Handlers are tried in order, so ExportError stands last; placed earlier, it would take any
    // type derived from it and hide that type's own sentence.
    try {
        write();
    } catch (const CancellationError&) {
        line.finish();
        std::fprintf(stderr, "Export cancelled; %s was left as it was.\n", shownTarget.c_str());
        throw;
    } catch (const ExportFileError& e) {
        line.finish();
        throw CommandError("The export could not be saved.", e.what());
    } catch (const TextWriteError& e) {
        line.finish();
        throw CommandError("The export could not be written to standard output.", e.what());
    } catch (const ExportFormatUnavailable& e) {
        line.finish();
        throw CommandError(e.what());
    } catch (const ExportError& e) {
        line.finish();
        throw CommandError(otherFailure, e.what());
    }
}

}  // namespace kel::cli
