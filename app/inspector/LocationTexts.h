// The place of a photo as the inspector shows it, without a map service:
// the coordinates as "%.5f, %.5f" (always with a point, whatever the
// locale) and the OpenStreetMap link that opens them in the browser, each
// number in its shortest form that reads back exactly. Nothing else (not
// the file's name) goes into the link. Pure; any thread.
#pragma once

#include <string>

namespace kel {

// "48.85837, 2.29448"
std::string coordinateText(double latitude, double longitude);
// "48.85837", "2.294481": the shortest decimal that reads back as `value`.
std::string shortestNumberText(double value);
// https://www.openstreetmap.org/?mlat=LAT&mlon=LON#map=16/LAT/LON
std::string openStreetMapLink(double latitude, double longitude);

}  // namespace kel
