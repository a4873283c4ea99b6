// The model behind an open Verify Files window, as the application shell
// holds it: made when the window opens, told once when the window closes,
// then released.
//
// Threading: main thread.
#pragma once

namespace kel {

class VerifySession {
  public:
    virtual ~VerifySession() = default;
    // Called once when its window closes: stops a running verification
    // and gives up the access held for the checksum file or folder.
    virtual void close() = 0;
};

}  // namespace kel
