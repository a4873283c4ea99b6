// One-time set-up of the image metadata library. Its XMP parser must be
// initialised once, before any thread reads an image, with a lock that
// serialises its namespace registry; its warnings go nowhere (a damaged
// image simply yields fewer values). Call initializeImageLibrary() at
// program start; every reader also calls it, so forgetting it costs only the
// guarantee that initialisation happened before threads started.
#pragma once

namespace kel {

void initializeImageLibrary();

}  // namespace kel
