// The text a caught failure shows: what a standard exception says, else
// "Unknown error.".
#pragma once

#include <exception>
#include <string>

namespace kel {

inline std::string exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace kel
