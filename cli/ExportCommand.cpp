// kelvane export LIST [--output FILE|-] [--format F] [--columns C,...]
//   [--size-unit auto|bytes|kb|mb|gb] [--title T] [--legacy] [view options]:
// writes a stored list (or a view of it) as CSV, TSV, JSON, Markdown, HTML,
// PDF or XLSX. A file reaches its place only when complete (a failed or
// cancelled export leaves the previous file as it was); without --output,
// or with "-", the export streams to standard output (CSV unless --format
// names another), where PDF and XLSX may go down a pipe but not onto a
// terminal.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExportArguments.h"
#include "cli/ExportFailure.h"
#include "cli/FileOutput.h"
#include "cli/LibraryAccess.h"
#include "cli/NameSuggestion.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "cli/ViewOptions.h"
#include "export/Exporter.h"
#include "export/pdf/PdfTableExport.h"
#include "export/text/TextExport.h"
#include "kit/StoreRecordSource.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "export";
// A new option has to be added here, in parseRequest and in kHelp, and one that takes a value also
// in the list of skipped options in runExport.
constexpr std::string_view kUsage =
    "LIST [--output FILE|-] [--format csv|tsv|json|markdown|md|html|pdf|xlsx] [--columns C,...] "
    "[--size-unit auto|bytes|kb|mb|gb] [--title T] [--legacy] [--summary-sheet] "
    "[--sheet-per-kind] [--no-freeze] [--no-autofilter] [--no-hyperlinks] [--thumbnails "
    "[--thumbnails-to-folder] [--thumbnail-prefix P] [--thumbnail-size N]] [--sort C[,asc|desc]] "
    "[--filter JSON] [--search TEXT] [--scope FOLDER] [--files-only] [--library FILE] [--json]";

// What the command line asked for. An empty list means that no LIST has been read. output and
// format start unset so that parseRequest can tell a missing option from a given one, and both are
// filled when it returns. columns and title may stay unset, and runExport then falls back on the
// default columns and the list's name.
struct ExportRequest {
    CommonOptions common;
    std::string list;
    std::optional<std::string> output;
    std::optional<ExportFormat> format;
    std::optional<std::vector<ColumnID>> columns;
    SizeUnit sizeUnit = SizeUnit::automatic;
    std::optional<std::string> title;
    bool legacy = false;
    // Workbook switches (xlsx only).
    bool summarySheet = false;
    bool sheetPerKind = false;
    bool freezeHeader = true;
    bool autoFilter = true;
    bool hyperlinks = true;
    bool thumbnails = false;
    bool thumbnailsToFolder = false;
    std::string thumbnailPrefix;
    int64_t thumbnailSize = 200;
};

// The match is exact, so "KB" is refused although "kb" is taken. The words are repeated in the
// error's suggestions and must change with the branches.
SizeUnit sizeUnitNamed(const std::string& text) {
    if (text == "auto") return SizeUnit::automatic;
    if (text == "bytes") return SizeUnit::bytes;
    if (text == "kb") return SizeUnit::kb;
    if (text == "mb") return SizeUnit::mb;
    if (text == "gb") return SizeUnit::gb;
    throw UsageError("--size-unit takes auto, bytes, kb, mb or gb, not '" + text + "'." +
                     didYouMean(text, {"auto", "bytes", "kb", "mb", "gb"}));
}

// Passes the records on and reports each batch to the progress line.
class ProgressSource : public ExportRecordSource {
  public:
    // The source and the progress line are held by reference and must outlive this object.
    ProgressSource(const ExportRecordSource& inner, ProgressLine& line, int64_t total)
        : inner_(inner), line_(line), total_(total) {}

    int64_t count(const CancellationToken& token) const override { return inner_.count(token); }
    ExportKindCounts kindCounts(const CancellationToken& token) const override {
        return inner_.kindCounts(token);
    }
    std::unique_ptr<ExportBatchStream> batches() const override {
        // Starting a pass resets the counter, so delivered() tells the rows of the latest pass:
        // two passes over 1000 rows give 1000, not 2000. Streams open at the same time would share
        // the one counter.
        delivered_ = 0;
        return std::make_unique<Stream>(*this, inner_.batches());
    }
    int64_t delivered() const { return delivered_; }

  private:
    // Owns the inner stream but refers back to the ProgressSource for the counter and the line, so
    // it must not outlive that object.
    struct Stream : ExportBatchStream {
        Stream(const ProgressSource& s, std::unique_ptr<ExportBatchStream> inner)
            : source(s), inner(std::move(inner)) {}
        std::optional<ExportBatch> next(const CancellationToken& token) override {
            std::optional<ExportBatch> batch = inner->next(token);
            if (batch) {
                // Rows count when a batch is handed out, before the exporter has written it.
                // Batches of 1000, 1000 and 500 show 1000, 2000 and 2500. An empty optional from
                // the inner stream is passed on and changes nothing.
                source.delivered_ += int64_t(batch->size());
                source.line_.show("Exporting: " + groupedDigits(source.delivered_) + " of " +
                                  groupedDigits(source.total_) + " rows");
            }
            return batch;
        }
        const ProgressSource& source;
        std::unique_ptr<ExportBatchStream> inner;
    };

    const ExportRecordSource& inner_;
    ProgressLine& line_;
    // Used just for the "of N rows" text; the number of rows delivered is not held to it.
    int64_t total_;
    // Mutable because batches() is const and the streams hold a const reference, yet both change
    // it. It is a plain integer, so next() and delivered() must not overlap on different threads.
    mutable int64_t delivered_ = 0;
};

// Works in two stages. The loop collects options in whatever order they come, and the defaults and
// the checks that involve several options wait until it ends. It needs no store, so a mistake it
// finds is reported before the library is opened.
ExportRequest parseRequest(const Arguments& args) {
    ExportRequest request;
    // The first operand names the list and a second one is an error. An empty operand leaves list
    // empty and so counts as none.
    auto operand = [&](const std::string& a) {
        if (!request.list.empty()) throw UsageError("unexpected argument '" + a + "'");
        request.list = a;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" the remaining arguments are operands even when they look like options, so "--
        // --json" asks for a list named "--json". The inner loop uses up the arguments, hence the
        // break.
        if (a == "--") {
            while (++i < args.size()) operand(args[i]);
            break;
        }
        if (takeCommonOption(request.common, args, i)) continue;
        if (a == "--output" || a == "-o") {
            request.output = optionValue(args, i);
            // Refused here because an empty name given along with --format would skip the check of
            // the extension and go on to the export as a path.
            if (request.output->empty()) throw UsageError("--output needs a file name or -");
        } else if (a == "--format") {
            request.format = formatNamed(optionValue(args, i));
        } else if (a == "--columns") {
            // A later --columns replaces the earlier list and does not add to it. Empty parts are
            // kept when the text is split, so "name," hands columnArgument "name" and then an
            // empty name.
            request.columns = columnsNamed(optionValue(args, i));
        } else if (a == "--size-unit") {
            request.sizeUnit = sizeUnitNamed(optionValue(args, i));
        } else if (a == "--title") {
            request.title = optionValue(args, i);
        } else if (a == "--legacy") {
            request.legacy = true;
        } else if (a == "--summary-sheet") {
            request.summarySheet = true;
        } else if (a == "--sheet-per-kind") {
            request.sheetPerKind = true;
        } else if (a == "--no-freeze") {
            request.freezeHeader = false;
        } else if (a == "--no-autofilter") {
            request.autoFilter = false;
        } else if (a == "--no-hyperlinks") {
            request.hyperlinks = false;
        } else if (a == "--thumbnails") {
            request.thumbnails = true;
        } else if (a == "--thumbnails-to-folder") {
            request.thumbnailsToFolder = true;
        } else if (a == "--thumbnail-prefix") {
            request.thumbnailPrefix = optionValue(args, i);
        } else if (a == "--thumbnail-size") {
            // The reference a was bound to the option's own element before its value is read, so
            // the first argument is still the option's name, in whichever order the two arguments
            // are evaluated.
            request.thumbnailSize = integerValue(a, optionValue(args, i), 16);
        } else if (a == "--sort" || a == "--filter" || a == "--search" || a == "--scope") {
            // The value must be stepped over even though it is not used yet; otherwise the "size"
            // of "--sort size" would be taken for LIST.
            ++i;  // view options are read once the store is open
            if (i >= args.size()) throw UsageError(a + " needs a value");
        } else if (a == "--files-only" || a == "--folders-first") {
        } else if (isOption(a)) {
            throw UsageError("unknown option " + a);
        } else {
            operand(a);
        }
    }
    if (request.list.empty()) throw UsageError("LIST is missing");
    // Like every text tool, the export goes to standard output unless a file
    // is named, as CSV unless a format is.
    if (!request.output) request.output = "-";
    // An explicit --format wins over the extension, so "--output a.csv --format json" puts JSON
    // into a.csv. The extension is looked at for a file alone, as "-" has none to offer.
    if (!request.format) {
        if (isStandardOutput(*request.output))
            request.format = ExportFormat::csv;
        else
            request.format = formatOfFile(*request.output);
        if (!request.format)
            throw UsageError("can't tell the format from '" + *request.output +
                             "'; name it with --format");
    }
    // Checked after the loop because --thumbnails may follow the options that depend on it. An
    // empty prefix counts as not given.
    if ((request.thumbnailsToFolder || request.thumbnailPrefix.size()) && !request.thumbnails)
        throw UsageError("--thumbnails-to-folder and --thumbnail-prefix go with --thumbnails");
    // A workbook or a PDF may go down a pipe, but not onto a terminal, where
    // its bytes would only garble the screen.
    if (isStandardOutput(*request.output) && !isTextFormat(*request.format) &&
        ::isatty(STDOUT_FILENO))
        throw UsageError("a " + std::string(rawValue(*request.format)) +
                         " file can't be shown on a terminal; name a file with --output, or pipe "
                         "the output into another program");
    // From here on output and format hold values, and runExport dereferences them without a check.
    return request;
}

// Runs in a fixed order: parse, set up cancellation, open the library, read the view options
// against the open store, export, and then report. The report comes last because it needs the
// delivered row count and the final target name.
int runExport(const Arguments& args) {
    return runCommand(kName, kUsage, [&]() -> int {
        ExportRequest request = parseRequest(args);

        // Before any thread starts, so that every thread inherits the mask.
        CancellationSource cancel;
        // Declared after cancel, which it is given, so that it is destroyed first.
        SignalCancellation signals(cancel);

        std::shared_ptr<FileStore> store = openLibraryToRead(request.common, true);
        const KelvaneInfo info = listArgument(*store, request.list);

        ViewSpec view;
        view.list = info.id;
        // A list without a profile shows its folder rows; otherwise its profile decides. This is
        // set before the loop so that the view options are applied on top of it.
        view.includeFolderRows = !info.profile || info.profile->includeFolders;
        // A second pass over the arguments parseRequest has already accepted, this time for the
        // view options. It ends at "--", since what follows are operands.
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--") break;
            if (a == "--sort" || a == "--filter" || a == "--search" || a == "--scope" ||
                a == "--files-only" || a == "--folders-first") {
                takeViewOption(*store, view, args, i);
            } else if (a == "--output" || a == "-o" || a == "--format" || a == "--columns" ||
                       a == "--size-unit" || a == "--title" || a == "--library" ||
                       a == "--thumbnail-prefix" || a == "--thumbnail-size") {
                // Steps over the value of an option that is not a view option, so that a value
                // spelled like "--files-only" is not read as one.
                ++i;
            }
        }

        ExportThumbnailProvider thumbnails;
        if (request.thumbnails) {
            // The provider is asked for at least 232 on a side: the default 200 becomes 232, while
            // 400 stays 400. The options below still receive the requested size.
            const double side = double(std::max<int64_t>(232, request.thumbnailSize));
            // The provider and the side are captured by value, so the function does not depend on
            // this block's variables. Without --thumbnails it stays default-constructed.
            thumbnails = [provider = ThumbnailProvider::shared(), side](const FileRecord& record) {
                return provider->thumbnail(record.url, side, side, 2, ThumbnailFormat::png());
            };
        }
        // The arguments are matched by position, and several neighbours are plain switches, so two
        // of them swapped would still compile. --legacy fills two places on purpose of the one
        // flag.
        ExportOptions options(request.columns.value_or(ExportOptions::defaultColumns()), {},
                              request.sizeUnit, request.title.value_or(info.name),
                              ExportOptions::currentLocale(), ExportOptions::currentTimeZone(),
                              request.thumbnails, thumbnails, request.legacy, request.legacy,
                              request.freezeHeader, request.autoFilter, request.hyperlinks,
                              request.summarySheet, request.sheetPerKind, request.thumbnailSize,
                              request.thumbnailsToFolder, request.thumbnailPrefix);
        const Exporter exporter(options);

        const StoreRecordSource rows = StoreRecordSource::forView(
            store, view, StoreRecordSource::kDefaultBatchSize, cancel.token());
        ProgressLine line(stderr);
        // The total is counted once, before the export starts. rows and line are declared earlier
        // because source refers to both.
        ProgressSource source(rows, line, rows.count());
        const bool toStandardOutput = isStandardOutput(*request.output);
        // Passed by reference to exportReportingFailures and changed inside the callback, so that
        // a failure message names the file. A copy taken at the call would still say "standard
        // output".
        std::string shownTarget = "standard output";
        const std::string otherFailure = toStandardOutput ? "The export stopped before its end."
                                                          : "The export could not be saved.";
        exportReportingFailures(line, shownTarget, otherFailure, [&] {
            if (toStandardOutput) {
                exporter.exportToDescriptor(source, *request.format, STDOUT_FILENO, cancel.token());
            } else {
                const FilePath target = absolutePath(FilePath(*request.output));
                shownTarget = shownPath(target);
                // Comes before exportFile so that a missing folder is reported by name before the
                // export is begun.
                requireTargetFolder(target);
                exporter.exportFile(source, *request.format, target, cancel.token());
            }
        });
        // The progress line shares standard error with some of the messages below, so it is
        // finished before they are printed.
        line.finish();
        // A PDF page holds so many columns; the ones past its edge are named
        // here as in the document, so that missing data never goes unsaid.
        std::vector<std::string> leftOut;
        // Given rows and not source, because a new pass through source would reset the delivered
        // count that the summary reports.
        if (*request.format == ExportFormat::pdf)
            leftOut = pdfColumnsLeftOut(exporter.renderer(), rows, cancel.token());
        if (request.common.json) {
            Json summary = Json::object();
            summary["rows"] = source.delivered();
            summary["format"] = std::string(rawValue(*request.format));
            summary["output"] = toStandardOutput ? "-" : shownTarget;
            // The key is present just when columns were left out, so a reader must take its
            // absence as none.
            if (!leftOut.empty()) summary["columnsLeftOut"] = leftOut;
            if (toStandardOutput) {
                // Standard output already carries the exported document, and a summary added there
                // would become part of it.
                std::fprintf(stderr, "%s\n", summary.dump(2).c_str());
            } else {
                printJson(summary);
            }
        } else {
            std::fprintf(toStandardOutput ? stderr : stdout, "Exported %s rows to %s.\n",
                         groupedDigits(source.delivered()).c_str(), shownTarget.c_str());
            if (!leftOut.empty()) {
                std::string names;
                // The separator goes before each name but the first, so "a" and "b" become "a, b".
                for (const std::string& name : leftOut) names += (names.empty() ? "" : ", ") + name;
                std::fprintf(toStandardOutput ? stderr : stdout, "%s %s.\n",
                             std::string(PdfTableWriter::kLeftOutIntroduction).c_str(),
                             names.c_str());
            }
        }
        return kExitSuccess;
    });
}

// VIEW_OPTIONS_HELP is joined to its neighbours as a string literal, so it must remain a macro
// that expands to one. The defaults named here repeat those of ExportRequest and must change with
// them.
constexpr std::string_view kHelp =
    "options:\n"
    "  -o, --output FILE      Writes to FILE (default: standard output, also \"-\").\n"
    "  --format FORMAT        csv, tsv, json, markdown (md), html, pdf or xlsx (default: from\n"
    "                         FILE's extension; csv on standard output). pdf and xlsx go to a\n"
    "                         file or a pipe, not to a terminal.\n"
    "  --columns C,...        The columns, names as `kelvane columns` prints them (any case).\n"
    "  --size-unit auto|bytes|kb|mb|gb  How sizes are written (default: auto).\n"
    "  --title T              The document's title (default: the list's name).\n"
    "  --legacy               The previous major version's columns and titles.\n"
    "  --summary-sheet        xlsx: adds a \"Summary\" sheet.\n"
    "  --sheet-per-kind       xlsx: one sheet per kind of file.\n"
    "  --no-freeze            xlsx: doesn't freeze the header row.\n"
    "  --no-autofilter        xlsx: no autofilter.\n"
    "  --no-hyperlinks        xlsx: paths are not links.\n"
    "  --thumbnails           xlsx: adds thumbnails.\n"
    "  --thumbnails-to-folder  xlsx: writes the thumbnails beside the workbook.\n"
    "  --thumbnail-prefix P   xlsx: the thumbnails' file name prefix.\n"
    "  --thumbnail-size N     xlsx: the thumbnails' side in pixels (default: "
    "200).\n" VIEW_OPTIONS_HELP
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane export 3 --format=csv | wc -l\n"
    "  kelvane export 3 --output photos.xlsx --summary-sheet\n"
    "  kelvane export 3 --columns name,size,path --sort size,desc --output big.md\n";

// Hands runExport and its texts over while static objects are initialized. The texts are constexpr
// and so are ready by then.
const Registration registration({kName, kUsage,
                                 "Writes a list as CSV, TSV, JSON, Markdown, HTML, PDF or XLSX.",
                                 runExport, kHelp});

}  // namespace
}  // namespace kel::cli
