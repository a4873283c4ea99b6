/*
 * Turns a locale list into language tags ranked by position, and uses that rank to pick one
 * description from each per-type XML file under a MIME folder. readComments walks the folder two
 * levels deep and hands each file's bytes to commentOfTypeFile, which scans the text for comment
 * elements directly instead of building a document tree. The scan works on views into the caller's
 * bytes, and a comment's text is copied when its entities are decoded. Folders and files that
 * can't be read are passed over, so one bad entry does not stop the walk.
 */
#include "metadata/MimeComments.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace kel::mime {
namespace {

// Keeps the order of first appearance, which is the order of preference.
void addUnique(std::vector<std::string>& list, std::string value) {
    for (const std::string& v : list)
        if (v == value) return;
    list.push_back(std::move(value));
}

// "de_DE.UTF-8@euro": the codeset plays no part in a comment's language.
void addVariants(std::vector<std::string>& out, std::string_view locale) {
    std::string_view modifier;
    // The modifier is cut off before the dot is looked for, since it follows the codeset: cutting
    // at the dot first would throw it away too.
    if (size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    // Without a '_' find gives npos and the language is the whole locale, so "sr@latin" yields
    // just "sr@latin" and "sr".
    std::string_view language = locale.substr(0, locale.find('_'));
    // An empty entry, as between two colons, adds nothing.
    if (language.empty()) return;
    if (!modifier.empty()) addUnique(out, std::string(locale) + std::string(modifier));
    addUnique(out, std::string(locale));
    if (language.size() != locale.size()) {
        if (!modifier.empty()) addUnique(out, std::string(language) + std::string(modifier));
        addUnique(out, std::string(language));
    }
}

// Replaces the five predefined entities and numeric references in one pass. The output is not
// scanned again, so "&amp;lt;" ends as the text "&lt;". Whatever is not recognised is copied as it
// stands.
std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(';', i);
        if (end == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* stop = nullptr;
            const unsigned long c = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // The number must use up all the digits, so "&#12ab;" stays as written. Zero is
            // refused because it would put a NUL into the text, and a number too large for strtoul
            // comes back as ULONG_MAX and fails the upper limit.
            if (digits.empty() || *stop != '\0' || c == 0 || c > 0x10ffff) {
                out += text.substr(i, end - i + 1);
            } else if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                // UTF-8, six bits to each continuation byte. For "&#233;" c is 0xe9: shifted right
                // by six it is 3, giving 0xc3, and its low six bits are 0x29, giving 0xa9.
                out += char(0xc0 | (c >> 6));
                out += char(0x80 | (c & 0x3f));
            } else if (c < 0x10000) {
                out += char(0xe0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3f));
                out += char(0x80 | (c & 0x3f));
            } else {
                out += char(0xf0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3f));
                out += char(0x80 | ((c >> 6) & 0x3f));
                out += char(0x80 | (c & 0x3f));
            }
        } else {
            out += text.substr(i, end - i + 1);
        }
        i = end + 1;
    }
    return out;
}

// The value of attribute `name` among a tag's `attributes`, or nothing.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
    size_t at = 0;
    while ((at = attributes.find(name, at)) != std::string_view::npos) {
        // Only a match at the start or after white space counts, so looking for "lang" does not
        // stop inside "xml:lang".
        const bool startsWord = at == 0 || attributes[at - 1] == ' ' ||
                                attributes[at - 1] == '\t' || attributes[at - 1] == '\n' ||
                                attributes[at - 1] == '\r';
        size_t i = at + name.size();
        // Moved past this match before any test, so that each continue below searches on instead
        // of finding the same place again.
        at = i;
        if (!startsWord) continue;
        while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t')) ++i;
        if (i >= attributes.size() || attributes[i] != '=') continue;
        ++i;
        while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t')) ++i;
        if (i >= attributes.size() || (attributes[i] != '"' && attributes[i] != '\'')) continue;
        // The value ends at the kind of quote that opened it; the other kind may stand inside.
        const char quote = attributes[i];
        const size_t end = attributes.find(quote, i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return attributes.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

std::optional<std::string> readSmallFile(int folder, const char* name) {
    // O_NOFOLLOW refuses a name that is itself a symbolic link, and O_NONBLOCK keeps the open from
    // waiting for a writer when the name belongs to a FIFO.
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return std::nullopt;
            return bytes;
        }
        bytes.append(buffer, size_t(got));
        // A type's file holds a few kilobytes; anything far larger is not one.
        if (bytes.size() > (1u << 20)) {
            ::close(fd);
            return std::nullopt;
        }
    }
}

// closedir also closes the descriptor under the stream, so one taken over by fdopendir needs no
// close of its own.
struct FolderCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

}  // namespace

std::vector<std::string> languagesOf(std::string_view locales) {
    std::vector<std::string> out;
    while (!locales.empty()) {
        const size_t colon = locales.find(':');
        const std::string_view one = locales.substr(0, colon);
        // The prefix tests catch forms with a codeset such as "C.UTF-8". A list that starts with
        // one of these gives no tags at all.
        if (one == "C" || one == "POSIX" || one.starts_with("C.") || one.starts_with("POSIX."))
            break;
        // "pt_BR:pt:en" gives "pt_BR" and "pt" from its first entry, nothing new from the second,
        // then "en".
        addVariants(out, one);
        if (colon == std::string_view::npos) break;
        locales = locales.substr(colon + 1);
    }
    return out;
}

std::vector<std::string> userLanguages() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is not empty decides alone, even when it yields no tags: with
        // LC_ALL=C a German LANG is not looked at.
        if (value && *value) return languagesOf(value);
    }
    return {};
}

std::optional<std::string> commentOfTypeFile(std::string_view document,
                                             const std::vector<std::string>& languages) {
    std::optional<std::string> untranslated;
    std::optional<std::string> translated;
    // One past the last rank, so any listed language beats it and an empty list matches none. For
    // "pt_BR", "pt" it starts at 2; a "pt" comment lowers it to 1, a "pt_BR" one to 0, and a later
    // "pt" one is ignored.
    size_t bestRank = languages.size();
    size_t at = 0;
    while ((at = document.find('<', at)) != std::string_view::npos) {
        // XML comments are skipped whole, or an element commented out inside one would be taken as
        // real.
        if (document.substr(at, 4) == "<!--") {
            const size_t end = document.find("-->", at + 4);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        constexpr std::string_view kOpen = "<comment";
        if (document.substr(at, kOpen.size()) != kOpen || at + kOpen.size() >= document.size()) {
            ++at;
            continue;
        }
        // The character after the name must end it, or a longer element name that begins with
        // "comment" would match.
        const char next = document[at + kOpen.size()];
        if (next != '>' && next != ' ' && next != '\t' && next != '\n' && next != '\r' &&
            next != '/') {
            ++at;
            continue;
        }
        const size_t tagEnd = document.find('>', at);
        if (tagEnd == std::string_view::npos) break;
        const std::string_view attributes =
            document.substr(at + kOpen.size(), tagEnd - at - kOpen.size());
        at = tagEnd + 1;
        if (!attributes.empty() && attributes.back() == '/') continue;  // <comment/>
        const size_t close = document.find("</comment>", at);
        if (close == std::string_view::npos) break;
        const std::string_view text = document.substr(at, close - at);
        at = close;
        const std::optional<std::string_view> lang = attribute(attributes, "xml:lang");
        if (!lang) {
            if (!untranslated) untranslated = decodeEntities(text);
            continue;
        }
        for (size_t rank = 0; rank < bestRank; ++rank) {
            if (languages[rank] == *lang) {
                translated = decodeEntities(text);
                bestRank = rank;
                break;
            }
        }
    }
    if (translated) return translated;
    return untranslated;
}

void readComments(const std::string& mimeFolder, const std::vector<std::string>& languages,
                  std::unordered_map<std::string, std::string>& comments) {
    Folder top(::opendir(mimeFolder.c_str()));
    if (!top) return;
    while (const dirent* media = ::readdir(top.get())) {
        const std::string_view mediaName = media->d_name;
        if (mediaName.empty() || mediaName[0] == '.' || mediaName == "packages") continue;
        // Some file systems report DT_UNKNOWN for every entry; O_DIRECTORY below then sorts out
        // what is not a folder.
        if (media->d_type != DT_DIR && media->d_type != DT_UNKNOWN) continue;
        const int fd =
            ::openat(::dirfd(top.get()), media->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        Folder folder(::fdopendir(fd));
        // From here the stream owns fd; it is closed by hand only when fdopendir fails.
        if (!folder) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(folder.get())) {
            const std::string_view file = entry->d_name;
            constexpr std::string_view kSuffix = ".xml";
            if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix) || file[0] == '.')
                continue;
            std::string type = std::string(mediaName) + "/" +
                               std::string(file.substr(0, file.size() - kSuffix.size()));
            // Tested before the file is opened, which saves reading files whose type an earlier
            // folder has already described.
            if (comments.contains(type)) continue;
            std::optional<std::string> document =
                readSmallFile(::dirfd(folder.get()), entry->d_name);
            if (!document) continue;
            if (std::optional<std::string> comment = commentOfTypeFile(*document, languages))
                comments.emplace(std::move(type), std::move(*comment));
        }
    }
}

}  // namespace kel::mime
