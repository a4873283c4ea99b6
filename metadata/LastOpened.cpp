#include "metadata/LastOpened.h"

#include <string>

namespace kel {

std::string_view rawValue(LastOpenedSource source) {
    switch (source) {
        case LastOpenedSource::spotlight:
            return "spotlight";
        case LastOpenedSource::lastUsedDateAttribute:
            return "lastUsedDateAttribute";
    }
    return "spotlight";
}

std::optional<LastOpenedSource> lastOpenedSourceFromRawValue(std::string_view text) {
    if (text == "spotlight") return LastOpenedSource::spotlight;
    if (text == "lastUsedDateAttribute") return LastOpenedSource::lastUsedDateAttribute;
    return std::nullopt;
}

Json toJson(LastOpenedSource source) {
    return Json(std::string(rawValue(source)));
}

LastOpenedSource lastOpenedSourceFromJson(const Json& value) {
    std::string text = json::asString(value);
    if (auto source = lastOpenedSourceFromRawValue(text)) return *source;
    throw DecodingError::dataCorrupted(
        "Cannot initialize LastOpenedSource from invalid String value " + text);
}

}  // namespace kel
