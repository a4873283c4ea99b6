/*
 * Trims by shrinking the view, so the result still points into the caller's bytes.
 */
#include "model/TrailingSlashes.h"

namespace kel {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace kel
