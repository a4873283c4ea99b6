/*
 * Cuts and converts path texts without any shared state. parentPath and pathName look only at the
 * last "/", so a text goes through stripTrailingSlashes first: "/a/" would otherwise yield the
 * parent "/a" and an empty name. fileURLText and pathFromFileURL undo each other for absolute
 * paths, which lets bytes that are not UTF-8 pass through a text.
 */
#include "store/format/StorePath.h"

#include "model/Text.h"
#include "model/TrailingSlashes.h"

namespace kel::storepath {

std::string stripTrailingSlashes(std::string_view path) {
    if (path.empty()) return "/";
    return std::string(withoutTrailingSlashes(path));
}

std::string parentPath(std::string_view path) {
    size_t slash = path.rfind('/');
    // A slash at position 0 is the root itself; cutting before it would leave an empty text.
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string pathName(std::string_view path) {
    if (path == "/") return "/";
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string canonicalKey(std::string_view path) {
    // Bytes that are not UTF-8 have no canonical form: they stay as they are,
    // so two such names remain two folders.
    if (!isValidUtf8(path)) return std::string(path);
    return toNFC(path);
}

std::string childPrefix(std::string_view top) {
    if (top == "/") return "/";
    std::string prefix(top);
    // The closing slash ends the component, so "/r/" matches "/r/x" but not "/rx".
    prefix.push_back('/');
    return prefix;
}

// Counts each step from a slash, or the start, into a component, so repeated and trailing slashes
// add nothing: "/a//b/" gives 2.
size_t componentCount(std::string_view path) {
    size_t count = 0;
    bool inComponent = false;
    for (char c : path) {
        if (c == '/') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

// Slash runs are skipped as one, so "/r//x/y" without 1 component is "x/y". With fewer components
// than `count` the result is empty.
std::string dropComponents(std::string_view path, size_t count) {
    size_t i = 0;
    while (count > 0) {
        while (i < path.size() && path[i] == '/') ++i;
        if (i == path.size()) return {};
        while (i < path.size() && path[i] != '/') ++i;
        --count;
    }
    while (i < path.size() && path[i] == '/') ++i;
    return std::string(path.substr(i));
}

bool isDirectoryURL(const FilePath& url) {
    return !url.bytes().empty() && url.bytes().back() == '/';
}

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Takes both letter cases; -1 keeps a bad character apart from the digit 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string fileURLText(const FilePath& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    out.reserve(out.size() + path.bytes().size() + 8);
    for (unsigned char c : path.bytes()) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // `c` is unsigned, so the index stays within 0 to 15 for bytes from 80 up as well.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::optional<FilePath> pathFromFileURL(std::string_view text) {
    constexpr std::string_view kScheme = "file://";
    if (text.size() <= kScheme.size() || text.substr(0, kScheme.size()) != kScheme)
        return std::nullopt;
    std::string_view rest = text.substr(kScheme.size());
    // "file://localhost/x" names the same file as "file:///x".
    if (rest.substr(0, 10) == "localhost/") rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string bytes;
    bytes.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            bytes.push_back(rest[i]);
            continue;
        }
        // Both digits must lie inside the text: a final "%2" has i + 2 equal to the size.
        if (i + 2 >= rest.size()) return std::nullopt;
        int hi = hexDigit(rest[i + 1]);
        int lo = hexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's ++i this passes all three characters of the escape.
        i += 2;
    }
    return FilePath(std::move(bytes));
}

FilePath rebuiltURL(std::string_view pathText, bool isDirectory) {
    std::string bytes(pathText);
    if (isDirectory && (bytes.empty() || bytes.back() != '/')) bytes.push_back('/');
    return FilePath(std::move(bytes));
}

}  // namespace kel::storepath
