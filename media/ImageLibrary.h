// One-time set-up of the image metadata library. Its XMP parser must be
// initialised once, before any thread reads an image, with a lock that
// serialises its namespace registry; its warnings go nowhere (a damaged
// image simply yields fewer values). Every reader of the module calls
// initializeImageLibrary() first; it runs once, whichever thread comes
// first, and the others wait for it.
#pragma once

namespace kel {

void initializeImageLibrary();

}  // namespace kel
