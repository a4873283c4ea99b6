// The maker's other applications that More Apps lists. This program ships
// none (there is no store to link to on this desktop), so "More Apps…" and
// What's New's other-apps row show only while the list has entries, and
// "See all …" only when a page of all of them is named.
//
// Threading: any thread; plain values.
#pragma once

#include <string>
#include <vector>

namespace kel {

struct OtherApp {
    std::string id;
    std::string name;
    // One sentence.
    std::string tagline;
    // Opened through the desktop when the row is activated.
    std::string link;
    // The bundled image (a resource path); "": the grey placeholder.
    std::string icon;

    bool operator==(const OtherApp&) const = default;
};

struct OtherAppsList {
    // Who the heading names ("More apps by …").
    std::string maker;
    std::vector<OtherApp> apps;
    // The page of all the maker's apps; "": no "See all" button.
    std::string allAppsLink;
    std::string allAppsTitle = "See all";
};

// The list this build ships: empty.
const OtherAppsList& shippedOtherApps();

}  // namespace kel
