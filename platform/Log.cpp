/*
 * Builds each message as one complete string and writes it with a single call, so that threads
 * don't mix their pieces; both levels come out in the same format.
 */
#include "platform/Log.h"

#include <cstdio>
#include <string>

namespace kel::log {

namespace {

void write(std::string_view category, std::string_view message) {
    std::string line = "kelvane[";
    line.append(category).append("] ").append(message).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void error(std::string_view category, std::string_view message) {
    write(category, message);
}

void info(std::string_view category, std::string_view message) {
    write(category, message);
}

}  // namespace kel::log
