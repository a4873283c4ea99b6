// The one way a path's text drops the slashes it ends in, for comparing and
// joining paths as bytes. Threading: a pure function.
#pragma once

#include <string_view>

namespace kel {

// `path` without the slashes it ends in, a lone "/" kept: "/a/b//" →
// "/a/b", "//" → "/", "" → "". The other bytes stay as they are and
// nothing is resolved (FilePath::standardized resolves "." and "..").
std::string_view withoutTrailingSlashes(std::string_view path);

}  // namespace kel
