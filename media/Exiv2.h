// The metadata library's headers, included in one place: they still use
// std::auto_ptr, whose deprecation warnings say nothing about our code.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#pragma GCC diagnostic pop
