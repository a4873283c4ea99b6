// The errors of the automation actions (the command line's actions and,
// later, scheduled runs), each with the sentence the user sees. Two errors
// are equal when they are the same case and, for the cases that carry a
// name, the names are equal.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kel {

class AutomationError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        notConnected,    // a folder name
        noAccess,        // a folder or list name
        noChecksums,     // a folder or list name
        noPreviousScan,  // a folder name
        scanRunning,
        scanStopped,
        compacting,
        notAFolder,
        notFound,
        noSuchItem,  // the name or path asked for
    };

    static AutomationError notConnected(std::string name);
    static AutomationError noAccess(std::string name);
    static AutomationError noChecksums(std::string name);
    static AutomationError noPreviousScan(std::string name);
    static AutomationError scanRunning();
    static AutomationError scanStopped();
    static AutomationError compacting();
    static AutomationError notAFolder();
    // An item that was there (an id, a list) and is gone.
    static AutomationError notFound();
    // A name or path that no folder or list of the library answers to.
    static AutomationError noSuchItem(std::string name);

    Kind kind() const { return kind_; }
    // The folder or list name of the cases that carry one, else empty.
    const std::string& name() const { return name_; }
    // The sentence shown to the user (also what()).
    std::string message() const { return what(); }

    bool operator==(const AutomationError& o) const { return kind_ == o.kind_ && name_ == o.name_; }

  private:
    AutomationError(Kind kind, std::string name, const std::string& text)
        : std::runtime_error(text), kind_(kind), name_(std::move(name)) {}

    Kind kind_;
    std::string name_;
};

}  // namespace kel
