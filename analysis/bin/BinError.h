// The error of a plan that would remove the copy it keeps. Raised by plan
// validation before any file is read or moved.
#pragma once

#include <stdexcept>
#include <string>

namespace kel {

class BinError : public std::runtime_error {
  public:
    enum class Kind {
        unsafePlan,  // "Refusing an unsafe plan: " + message
    };
    static BinError unsafePlan(std::string message) { return BinError(std::move(message)); }

    Kind kind() const { return Kind::unsafePlan; }
    const std::string& message() const { return message_; }

  private:
    explicit BinError(std::string message)
        : std::runtime_error("Refusing an unsafe plan: " + message), message_(std::move(message)) {}
    std::string message_;
};

}  // namespace kel
