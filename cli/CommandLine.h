// The conventions every kelvane command follows, in one place:
//   - `--library FILE` picks another library; `--json` prints one JSON
//     document (2-space indent) instead of text for people.
//   - LIST is a list number as `kelvane lists` prints it; FOLDER is a tracked
//     folder's number as `kelvane history` prints it, or its path.
//   - Results go to stdout, progress to stderr. An error is one sentence on
//     stderr with the detail on the next line.
//   - Exit codes: 0 success, 1 the operation failed, 2 wrong usage,
//     128 + signal after Ctrl-C, SIGTERM or SIGHUP.
// Header-only, so that kelprobe, which builds only its own folder, shares it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/SignalCancellation.h"
#include "model/BidiFormatting.h"
#include "model/Calendar.h"
#include "model/Cancellation.h"
#include "model/DateCoding.h"
#include "model/FilePath.h"
#include "model/Json.h"
#include "model/JsonDates.h"
#include "model/RelativeDateText.h"
#include "model/Text.h"
#include "model/TimePoint.h"
#include "store/FileStore.h"
#include "store/history/TrackedFolder.h"
#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "usecases/AutomationError.h"

namespace kel::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A mistake on the command line: the message and the command's usage are
// printed, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure to show the user: one sentence and, when there is one, the
// detail on the next line.
struct CommandError : std::runtime_error {
    explicit CommandError(const std::string& sentence, std::string detail = {},
                          int exitCode = kExitFailure)
        : std::runtime_error(sentence), detail(std::move(detail)), exitCode(exitCode) {}
    std::string detail;
    int exitCode;
};

// The detail under the sentence that a list has no checksums: the
// sentence names the application's profile; on the command line the scan
// option is what the user chooses.
inline const std::string kScanWithChecksumsHint =
    "On the command line, scan the folder again with --checksums (kelvane scan --checksums "
    "FOLDER).";

// The options every command takes.
struct CommonOptions {
    std::optional<std::string> library;  // --library FILE
    bool json = false;                   // --json
};

// The value after the option at args[i], moving i past it.
inline const std::string& optionValue(const Arguments& args, size_t& i) {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    return args[++i];
}

// A whole number option value of at least `minimum`.
inline int64_t integerValue(const std::string& option, const std::string& text,
                            int64_t minimum = INT64_MIN) {
    std::optional<int64_t> value = parseInt64(text);
    if (!value) throw UsageError(option + " takes a whole number, not '" + text + "'");
    if (*value < minimum) throw UsageError(option + " must be at least " + std::to_string(minimum));
    return *value;
}

// An ISO 8601 date option value, e.g. for --now.
inline TimePoint dateValue(const std::string& option, const std::string& text) {
    std::optional<TimePoint> parsed = KelDateCoding::parseISODate(text);
    if (!parsed) throw UsageError(option + " takes an ISO 8601 date, not '" + text + "'");
    return *parsed;
}

// Takes --library FILE or --json at args[i]; false when args[i] is neither.
inline bool takeCommonOption(CommonOptions& options, const Arguments& args, size_t& i) {
    if (args[i] == "--json") {
        options.json = true;
        return true;
    }
    if (args[i] == "--library") {
        options.library = optionValue(args, i);
        if (options.library->empty()) throw UsageError("--library needs a file name");
        return true;
    }
    return false;
}

// Whether args[i] looks like an option (a word that starts with "-", but
// not "-" alone, which names standard input or output).
inline bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// A name or path as the human output shows it: lossy UTF-8 with control
// characters escaped ("\n", "\x1B"), so that a file name can't drive the
// terminal, and bidirectional formatting characters escaped ("\u202E"), so
// that a name can't show in another order than its characters; the Unicode
// line and paragraph separators ("\u2028") are escaped as line feeds are.
inline std::string shownText(std::string_view bytes) {
    std::string text = lossyUtf8(bytes);
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // U+0080…U+009F are C1 controls: 0xC2 0x80…0x9F in UTF-8.
        bool c1 = c == 0xC2 && i + 1 < text.size() &&
                  static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
            const char* named = code == '\n'   ? "\\n"
                                : code == '\t' ? "\\t"
                                : code == '\r' ? "\\r"
                                               : nullptr;
            char escaped[8];
            if (!named) std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += named ? named : escaped;
        } else if (size_t length = bidiFormattingLength(text, i)
                                       ? bidiFormattingLength(text, i)
                                       : unicodeLineBreakLength(text, i)) {
            // Two or three bytes of UTF-8: the code point back.
            unsigned code =
                length == 2 ? ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)
                            : ((c & 0x0Fu) << 12) |
                                  ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            shown += escaped;
            i += length - 1;
        } else {
            shown += text[i];
        }
    }
    return shown;
}
inline std::string shownPath(const FilePath& path) {
    return shownText(path.bytes());
}

// A date as the human output shows it: the system's own date text, as the
// change sentences give it ("Today at 10:42", "Mar 5, 2024 at 14:00"), so
// that every command shows dates in one form. At most 22 characters wide
// in the tables' date columns.
inline std::string shownTime(TimePoint when) {
    return relativeDateTimeText(when, TimePoint::now(), Calendar::current());
}
constexpr int kShownTimeWidth = 22;

// `text` padded with spaces to `width` characters (code points, not bytes:
// a date's text may hold a narrow no-break space), for a table column.
inline std::string paddedText(std::string text, int width) {
    int characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < width) text.append(size_t(width - characters), ' ');
    return text;
}
// A date as a table's date column shows it.
inline std::string shownTimeColumn(TimePoint when) {
    return paddedText(shownTime(when), kShownTimeWidth);
}

// Prints one JSON document on stdout, indented by two spaces.
inline void printJson(const Json& json) {
    std::printf("%s\n", json.dump(2).c_str());
}

// The chosen path as an absolute, standardised one ("." becomes the
// current folder's path).
inline FilePath absolutePath(const FilePath& chosen) {
    if (chosen.isAbsolute()) return chosen.standardized();
    char* cwd = ::getcwd(nullptr, 0);
    FilePath base(cwd ? cwd : "/");
    std::free(cwd);
    return FilePath(base.bytes() + "/" + chosen.bytes()).standardized();
}

// The folder a path typed for a list names (--scope, --children): resolved
// against the current folder like every file tool's paths. A path that is
// neither a folder of the list nor a folder above its roots is a failure
// that names it, and says whether it exists at all, so that a typo is not
// taken for a folder with nothing in it.
inline FilePath folderPathOfList(FileStore& store, ListID list, const std::string& text,
                                 bool orAboveRoots = false) {
    const FilePath path = absolutePath(FilePath(text));
    if (store.folders().folderAtPath(list, path)) return path;
    if (orAboveRoots) {
        const std::string prefix = path.bytes() == "/" ? "/" : path.bytes() + "/";
        for (const FilePath& root : store.lists().info(list).roots)
            if (root.bytes().starts_with(prefix)) return path;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        throw CommandError("There is no folder at " + shownPath(path) + ".");
    throw CommandError("List " + std::to_string(list.rawValue) + " has no folder " +
                       shownPath(path) + ".");
}

// A list of the library by its number; the notFound sentence when the
// library has no such list.
inline KelvaneInfo listArgument(FileStore& store, const std::string& text) {
    std::optional<int64_t> number = parseInt64(text);
    if (!number) throw UsageError("LIST must be a list number, not '" + text + "'");
    try {
        return store.lists().info(ListID(*number));
    } catch (const FileStoreError& e) {
        if (e.kind() != FileStoreError::Kind::listNotFound) throw;
        throw CommandError(AutomationError::notFound().message(), "There is no list " + text + ".");
    }
}

// A tracked folder by its number, or by the path of the folder it tracks;
// the notFound sentence when there is none, and a refusal naming their
// numbers when several folders track that path.
inline TrackedFolder folderArgument(FileStore& store, const std::string& text) {
    if (std::optional<int64_t> number = parseInt64(text)) {
        try {
            return store.history().trackedFolder(TrackedFolderID(*number));
        } catch (const HistoryError& e) {
            if (e.kind() != HistoryError::Kind::trackedFolderNotFound) throw;
            throw CommandError(AutomationError::notFound().message(),
                               "There is no tracked folder " + text + ".");
        }
    }
    const FilePath path = absolutePath(FilePath(text));
    std::vector<TrackedFolder> found = store.history().trackedFoldersAtPath(path);
    if (found.empty()) throw CommandError(AutomationError::noSuchItem(shownPath(path)).message());
    if (found.size() > 1) {
        std::string numbers;
        for (const TrackedFolder& folder : found)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(folder.id.rawValue);
        throw CommandError("Several tracked folders are at " + shownPath(path) +
                               ", each with other scan settings.",
                           "Name one by its number: " + numbers + ".", kExitUsage);
    }
    return found.front();
}

// Runs a command's body with the conventions above: usage mistakes exit 2
// with the usage text, a cancellation 128 + signal, every other failure 1
// with its sentence and detail.
inline int runCommand(std::string_view name, std::string_view usage,
                      const std::function<int()>& body) {
    try {
        return body();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kelvane %.*s: %s\nusage: kelvane %.*s %.*s\n", int(name.size()),
                     name.data(), e.what(), int(name.size()), name.data(), int(usage.size()),
                     usage.data());
        return kExitUsage;
    } catch (const CancellationError&) {
        int signal = cancellingSignal().load();
        return 128 + (signal ? signal : 2);
    } catch (const CommandError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (!e.detail.empty()) std::fprintf(stderr, "%s\n", e.detail.c_str());
        return e.exitCode;
    } catch (const AutomationError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    } catch (const HistoryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The command stopped because of an error.\n%s\n", e.what());
        return kExitFailure;
    }
}

}  // namespace kel::cli
