// The application's small logger: one line per message on standard error,
// "kelvane[<category>] <message>", which the journal keeps when the
// application runs as a user service. error() is for failures the user is
// not shown (background reads whose result is simply dropped); info() for
// facts worth finding later, such as how the application was launched.
//
// Threading: any thread; each message is written with one call.
#pragma once

#include <string_view>

namespace kel::log {

void error(std::string_view category, std::string_view message);
void info(std::string_view category, std::string_view message);

}  // namespace kel::log
