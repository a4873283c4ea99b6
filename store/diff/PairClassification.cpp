// The items of a comparison and the verdict on one pair of them.
#include <cmath>

#include "store/diff/DiffEngine.h"

namespace kel {

void DiffEngine::Item::setPath(std::string relativePath) {
    path = std::move(relativePath);
    ownKey_.clear();
    if (!isAscii(path)) {
        std::string key = comparisonKey(path);
        if (key != path) ownKey_ = std::move(key);
    }
}

void DiffEngine::Item::setIdent(std::optional<Ident> v) {
    if (v) {
        volume_ = v->volume;
        inode_ = v->inode;
        present_ |= kIdent;
    } else {
        present_ &= static_cast<uint8_t>(~kIdent);
    }
}

std::pair<ChangeType, ChangeDetail> DiffEngine::classifyPair(const Item& base, const Item& target,
                                                             const DiffOptions& options) {
    // A folder row against anything: nothing else is compared.
    if (base.isFolder || target.isFolder) {
        if (base.isFolder && target.isFolder) return {ChangeType::unchanged, ChangeDetail::folder};
        ChangeDetail detail = ChangeDetail::content;
        if (target.isFolder) detail.insert(ChangeDetail::folder);
        return {ChangeType::modified, detail};
    }

    ChangeDetail detail;
    std::optional<Ident> baseIdent = base.ident(), targetIdent = target.ident();
    if (baseIdent && targetIdent && *baseIdent != *targetIdent)
        detail.insert(ChangeDetail::identityChanged);

    const bool sizeChanged = base.size() != target.size();
    if (sizeChanged) detail.insert(ChangeDetail::size);

    bool dateChanged = false;
    if (options.compareModificationDates) {
        std::optional<double> a = base.modified(), b = target.modified();
        if (a.has_value() != b.has_value()) {
            dateChanged = true;
        } else if (a) {
            // A difference equal to the tolerance is no change; NaN is one.
            dateChanged = !(std::fabs(*a - *b) <= options.dateTolerance);
        }
        if (dateChanged) detail.insert(ChangeDetail::modificationDate);
    }

    std::optional<Digest> baseDigest = base.digest(), targetDigest = target.digest();
    if (!baseDigest || !targetDigest) {
        // Without both checksums only a size change tells that the content changed.
        if (sizeChanged) detail.insert(ChangeDetail::content);
    } else if (*baseDigest != *targetDigest) {
        detail.insert(ChangeDetail::content);
    } else if (dateChanged) {
        detail.insert(ChangeDetail::touchedOnly);
    }

    const bool modified = sizeChanged || dateChanged || detail.contains(ChangeDetail::content);
    return {modified ? ChangeType::modified : ChangeType::unchanged, detail};
}

std::optional<DiffEngine::Digest> DiffEngine::parseDigest(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    uint64_t words[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 64; ++i) {
        char ch = text[i];
        uint64_t v;
        if (ch >= '0' && ch <= '9')
            v = static_cast<uint64_t>(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            v = static_cast<uint64_t>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            v = static_cast<uint64_t>(ch - 'A' + 10);
        else
            return std::nullopt;
        words[i / 16] = (words[i / 16] << 4) | v;
    }
    return Digest{words[0], words[1], words[2], words[3]};
}

std::string DiffEngine::relativePath(std::string_view path, std::string_view root) {
    if (path == root) return {};
    if (path.size() == root.size() + 1 && path.substr(0, root.size()) == root && path.back() == '/')
        return {};
    if (root == "/") {
        if (!path.empty() && path[0] == '/') return std::string(path.substr(1));
    } else if (path.size() > root.size() + 1 && path.substr(0, root.size()) == root &&
               path[root.size()] == '/') {
        return std::string(path.substr(root.size() + 1));
    }
    return "\x01" + std::string(path);
}

bool DiffEngine::isInsideUnreadable(std::string_view key, const TextSet& unreadable) {
    if (unreadable.empty()) return false;
    for (size_t end = key.rfind('/'); end != std::string_view::npos && end > 0;
         end = key.rfind('/', end - 1)) {
        if (unreadable.find(key.substr(0, end)) != unreadable.end()) return true;
    }
    return false;
}

}  // namespace kel
