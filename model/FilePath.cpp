/*
 * Takes paths apart and joins them purely as bytes, without asking the file system, so symbolic
 * links are not resolved. Components, extensions and relative paths are views into the path's own
 * bytes and must not outlive it; text() and name() return converted copies for display.
 */
#include "model/FilePath.h"

#include "model/Text.h"
#include "model/TrailingSlashes.h"

namespace kel {

std::string FilePath::text() const {
    return lossyUtf8(bytes_);
}

std::string_view FilePath::lastComponent() const {
    const std::string_view s = withoutTrailingSlashes(bytes_);
    if (s == "/") return {};
    size_t slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

std::string FilePath::name() const {
    return lossyUtf8(lastComponent());
}

std::string_view FilePath::extension() const {
    std::string_view last = lastComponent();
    size_t dot = last.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" has none, while "a.tar.gz"
    // gives "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

FilePath FilePath::parent() const {
    const std::string_view s = withoutTrailingSlashes(bytes_);
    size_t slash = s.rfind('/');
    if (slash == std::string_view::npos) return FilePath(".");
    if (slash == 0) return FilePath("/");
    // Trimmed again for repeated slashes: the parent of "a//b" is "a".
    return FilePath(std::string(withoutTrailingSlashes(s.substr(0, slash))));
}

FilePath FilePath::appending(std::string_view component) const {
    std::string out = bytes_;
    // An empty path gets no slash, as that would make the result absolute.
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(component);
    return FilePath(std::move(out));
}

std::vector<std::string_view> FilePath::components() const {
    std::vector<std::string_view> parts;
    std::string_view s = bytes_;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) parts.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

FilePath FilePath::standardized() const {
    if (bytes_.empty()) return {};
    std::vector<std::string_view> out;
    for (std::string_view part : components()) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." removes the component before it. With none left, it is dropped at the root but
            // kept in a relative path: "/../a" becomes "/a", "a/../../b" becomes "../b".
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!isAbsolute()) {
                out.push_back(part);
            }
            continue;
        }
        out.push_back(part);
    }
    std::string result = isAbsolute() ? "/" : "";
    for (size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '/';
        result.append(out[i]);
    }
    if (result.empty()) result = ".";
    return FilePath(std::move(result));
}

bool FilePath::isWithin(const FilePath& ancestor) const {
    const std::string& a = ancestor.bytes_;
    if (a.empty()) return false;
    if (bytes_ == a) return true;
    if (a == "/") return isAbsolute();
    if (bytes_.size() <= a.size() || bytes_.compare(0, a.size(), a) != 0) return false;
    // The prefix must end at a component boundary: "/ab" is not within "/a".
    return a.back() == '/' || bytes_[a.size()] == '/';
}

std::string_view FilePath::relativeTo(const FilePath& ancestor) const {
    // Empty both for the ancestor itself and for a path outside it; isWithin tells them apart.
    if (!isWithin(ancestor) || bytes_ == ancestor.bytes_) return {};
    std::string_view rest = std::string_view(bytes_).substr(ancestor.bytes_.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest;
}

}  // namespace kel
