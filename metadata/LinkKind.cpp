#include "metadata/LinkKind.h"

#include <algorithm>

#include "metadata/FileClassifier.h"
#include "metadata/MimeTypes.h"
#include "model/Text.h"

namespace kel {

const std::vector<std::string>& symbolicLinkKinds() {
    static const std::vector<std::string> kinds = [] {
        // The English description stands for lists scanned in English
        // whatever language the user reads now.
        std::vector<std::string> out{"symbolic link"};
        for (bool capitalized : {false, true}) {
            const std::optional<std::string> text =
                FileClassifier::kindText(std::string(mime::kSymlinkType), capitalized);
            if (!text) continue;
            std::string lower = lowercased(*text);
            if (std::find(out.begin(), out.end(), lower) == out.end())
                out.push_back(std::move(lower));
        }
        return out;
    }();
    return kinds;
}

bool isSymbolicLinkKind(std::string_view kind) {
    const std::vector<std::string>& kinds = symbolicLinkKinds();
    // Most texts differ in length from every link's: no need to fold them.
    if (std::none_of(kinds.begin(), kinds.end(),
                     [&](const std::string& k) { return k.size() == kind.size(); }))
        return false;
    const std::string lower = lowercased(kind);
    return std::find(kinds.begin(), kinds.end(), lower) != kinds.end();
}

}  // namespace kel
