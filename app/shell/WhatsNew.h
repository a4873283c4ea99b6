// What's New: the release notes of each release with content of its own
// (one so far, 4.0), the rule that opens the window once after an update,
// and the version the program runs.
//
// Versions are compared as major.minor texts ("4.0.1" and "4.0.7" are one
// release), for equality only: a release is never older or newer than
// another, only the same or not.
//
// Threading: any thread; the list is built once, on first use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Preferences.h"

namespace kel::WhatsNew {

constexpr const char* kShownVersionKey = "KelWhatsNewShownVersion";

struct Card {
    // A freedesktop icon name (ShellIcons has its bundled fallback).
    std::string icon;
    std::string title;
    std::string detail;
    // The badge after the title, shown in capitals; empty: none.
    std::string tag;

    bool operator==(const Card&) const = default;
};

struct Release {
    std::string version;
    std::string headline;
    std::string subtitle;
    std::vector<Card> cards;

    bool operator==(const Release&) const = default;
};

const std::vector<Release>& releases();

// The program's version ("4.0.0").
std::string currentVersion();

// The first two non-empty dot-separated pieces joined by ".": "4.0.2" →
// "4.0", "4" → "4", "4..1" → "4.1", "" → "".
std::string majorMinor(const std::string& version);

// The release with the same major.minor, else the first; none only when
// there are no releases.
std::optional<Release> release(const std::string& version);

// The launch rule: answers whether the window is due for `version` and,
// when it is, records the version's major.minor as shown. A version
// without notes of its own is never due and records nothing.
bool shouldShowWhatsNew(Preferences& preferences, const std::string& version);

}  // namespace kel::WhatsNew
