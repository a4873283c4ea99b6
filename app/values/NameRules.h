// When a name typed into the name sheet or the inline rename field counts
// as blank, and how a name is trimmed for storage. Blank means nothing but
// white space and line breaks (a pasted run of line breaks is as blank as
// spaces), so neither control ever confirms a name that stores empty.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// The name with white space and line breaks removed at both ends.
std::string trimmedName(std::string_view name);
bool isBlankName(std::string_view name);

}  // namespace kel
