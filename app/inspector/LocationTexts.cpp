/*
 * Formats coordinates with std::to_chars, which ignores the locale, so the decimal sign is a
 * point. The display text is rounded, while the link keeps the full precision.
 */
#include "app/inspector/LocationTexts.h"

#include <charconv>

namespace kel {

namespace {

// Five digits are kept after the point, zeros included: 2.294481 gives "2.29448" and 2.5 gives
// "2.50000".
std::string fixedFive(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string coordinateText(double latitude, double longitude) {
    return fixedFive(latitude) + ", " + fixedFive(longitude);
}

std::string shortestNumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string openStreetMapLink(double latitude, double longitude) {
    // The same two strings set the marker and the map's centre, so both name one spot.
    const std::string lat = shortestNumberText(latitude), lon = shortestNumberText(longitude);
    return "https://www.openstreetmap.org/?mlat=" + lat + "&mlon=" + lon + "#map=16/" + lat + "/" +
           lon;
}

}  // namespace kel
