// The export picture of the tour's sixth feature page: six format tiles
// fading in one after another (only "Excel" highlighted), then a command
// typing itself one character every 45 milliseconds, 0.9 seconds in, its
// caret showing until the last character. With reduced motion every tile
// and the whole command show at once, without a caret. Mock data only.
//
// Threading: any thread; plain values.
#pragma once

#include <array>
#include <string>

#include "app/onboarding/Track.h"

namespace kel {

struct ExportPictureFormat {
    const char* symbol;
    const char* name;
    const char* detail;
};

class ExportTimeline {
  public:
    static constexpr int kFormats = 6;
    static constexpr double kTypingStart = 0.9;
    static constexpr double kTypingInterval = 0.045;

    static const std::array<ExportPictureFormat, kFormats>& formats();
    // The command being typed; never empty.
    static const std::string& command();
    // The highlighted tile.
    static bool highlighted(int format) { return format == 0; }
    // The command box's symbol.
    static constexpr const char* kCommandSymbol = "terminal";

    explicit ExportTimeline(bool reduceMotion);

    struct Frame {
        // Each tile's opacity.
        std::array<double, kFormats> tiles{};
        // How many characters of the command show, and whether the caret does.
        int typed = 0;
        bool caret = true;
    };
    Frame at(double seconds) const;
    double end() const;

  private:
    bool reduceMotion_;
    std::array<Track, kFormats> tiles_;
};

}  // namespace kel
