// The one path type of the project. Linux file names are bytes and need not
// be UTF-8, so a FilePath keeps the exact bytes for every system call and
// offers a lossy UTF-8 text (ill-formed bytes become U+FFFD) for display,
// JSON and exports. Never open a file by its text.
//
// Paths are absolute or relative byte strings with '/' separators. Equality,
// ordering and hashing are by bytes: two names that differ only in Unicode
// normalisation are two different files on Linux.
#pragma once

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class FilePath {
  public:
    FilePath() = default;
    explicit FilePath(std::string bytes) : bytes_(std::move(bytes)) {}
    explicit FilePath(const char* bytes) : bytes_(bytes) {}

    const std::string& bytes() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool empty() const { return bytes_.empty(); }
    bool isAbsolute() const { return !bytes_.empty() && bytes_[0] == '/'; }
    bool isRoot() const { return bytes_ == "/"; }

    // Lossy UTF-8 text of the whole path, for display and JSON.
    std::string text() const;

    // The last component's bytes ("" for "/" and for an empty path); a
    // trailing slash is ignored.
    std::string_view lastComponent() const;
    // The last component as lossy UTF-8 text.
    std::string name() const;
    // The extension of the last component without the dot ("" when none,
    // and for names such as ".profile" whose only dot leads).
    std::string_view extension() const;

    // The path without its last component ("/" for "/a", "." for "a").
    FilePath parent() const;
    // The path with `component` appended after one slash.
    FilePath appending(std::string_view component) const;

    // Components between slashes, empty ones skipped.
    std::vector<std::string_view> components() const;

    // "/a//b/./c/" → "/a/b/c"; ".." is resolved lexically (never above "/").
    // The empty path stays empty.
    FilePath standardized() const;

    // True when this path is `ancestor` itself or lies below it, comparing
    // whole components ("/ab" is not below "/a").
    bool isWithin(const FilePath& ancestor) const;
    // The bytes after `ancestor` and its slash, when isWithin(ancestor) and
    // the paths differ; "" otherwise.
    std::string_view relativeTo(const FilePath& ancestor) const;

    bool operator==(const FilePath&) const = default;
    std::strong_ordering operator<=>(const FilePath& o) const { return bytes_ <=> o.bytes_; }

  private:
    std::string bytes_;
};

}  // namespace kel

template <>
struct std::hash<kel::FilePath> {
    size_t operator()(const kel::FilePath& p) const noexcept {
        return std::hash<std::string>()(p.bytes());
    }
};
