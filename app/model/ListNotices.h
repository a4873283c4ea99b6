// Two error values the model uses as the detail of a refusal: a scan asked
// for while the library is being compacted, and a tracked folder whose
// drive isn't connected. Value types.
#pragma once

#include <stdexcept>
#include <string>

namespace kel {

class CompactingNotice : public std::runtime_error {
  public:
    CompactingNotice() : std::runtime_error(text()) {}
    static std::string text() {
        return "Scan again when compacting has finished (Settings > Storage shows its progress).";
    }
    std::string description() const { return what(); }
};

class DriveNotConnected : public std::runtime_error {
  public:
    explicit DriveNotConnected(std::string name)
        : std::runtime_error(textFor(name)), name_(std::move(name)) {}
    // Connect “NAME”, then choose Scan Again. …
    static std::string textFor(const std::string& name) {
        return "Connect \u201C" + name +
               "\u201D, then choose Scan Again. Its scans stay in your library meanwhile.";
    }
    const std::string& name() const { return name_; }
    std::string description() const { return what(); }

  private:
    std::string name_;
};

}  // namespace kel
