/*
 * Turns a drop's URI list into local paths and hands them to a new scan. Data passes from the MIME
 * bytes through line splitting, URL checks and percent decoding, and a line that fails a check is
 * skipped without losing the others. The accept test is separate from the taking step, which runs
 * it again before it starts anything.
 */
#include "app/window/WindowDrop.h"

#include <cctype>
#include <optional>
#include <string>

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/RowDrag.h"

namespace kel {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside 0 to 15, so callers can tell a non-hex character from the digit 0.
    return -1;
}

// The bytes of a percent-encoded text; none for a broken escape or an
// encoded NUL, which no file name holds.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign: "%4" has size 2 and fails at i = 0, while
        // "%41" has size 3 and passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. Values above 127 are kept as raw bytes, with
        // no check for UTF-8.
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        out.push_back(byte);
        i += 2;
    }
    return out;
}

// Only the text is lowered, so the prefix must be given in lower case. The cast to unsigned char
// is needed because std::tolower is undefined for negative values other than EOF.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::optional<FilePath> localPath(std::string_view url) {
    static constexpr std::string_view kScheme = "file://";
    if (!startsWithNoCase(url, kScheme)) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    // The host: empty or "localhost"; anything else is another machine.
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    // The length test makes the prefix match a whole match; without it a host that merely begins
    // with "localhost" would pass.
    if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost")))
        return std::nullopt;
    // The slash is kept, so the path is absolute.
    std::string_view path = rest.substr(slash);
    // A query or fragment has no place in a file URL's path.
    if (path.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    // Decoding comes after the test for a query or fragment, so a name holding an encoded "%3F" or
    // "%23" is kept and gets its real character.
    std::optional<std::string> bytes = percentDecoded(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    return FilePath(*bytes);
}

}  // namespace

std::vector<FilePath> localPathsFromUriList(std::string_view uriList) {
    std::vector<FilePath> paths;
    size_t start = 0;
    // Lines end at a line feed, and a carriage return before it is trimmed below. After the last
    // line, start becomes size + 1, which ends the loop; empty input gives one empty line and no
    // paths.
    while (start <= uriList.size()) {
        size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty() && line.front() != '#')
            if (std::optional<FilePath> path = localPath(line)) paths.push_back(std::move(*path));
        start = end + 1;
    }
    return paths;
}

std::vector<FilePath> droppedLocalPaths(const QMimeData* data) {
    if (!data || !data->hasFormat("text/uri-list")) return {};
    // The byte array must stay alive in a local, since the view passed on only points into it.
    const QByteArray raw = data->data("text/uri-list");
    return localPathsFromUriList(std::string_view(raw.constData(), size_t(raw.size())));
}

bool windowAcceptsDrop(const std::vector<FilePath>& paths) {
    return !paths.empty() && !rowDragInProgress();
}

bool acceptWindowDrop(AppModel& app, std::vector<FilePath> paths) {
    // Checked again here, so nothing is scanned when a caller skipped the test or a row drag is
    // running by now.
    if (!windowAcceptsDrop(paths)) return false;
    startScanOfChosen(app, std::move(paths));
    return true;
}

}  // namespace kel
