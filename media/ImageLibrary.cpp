/*
 * Sets up Exiv2 once per process, handing its XMP parser a lock callback and the mutex it works
 * on.
 */
#include "media/ImageLibrary.h"

#include <mutex>

#include "media/Exiv2.h"

namespace kel {
namespace {

// Being a function-local static, the mutex exists before its address is given to the parser.
std::mutex& xmpMutex() {
    static std::mutex mutex;
    return mutex;
}

void lockXmp(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

void initializeImageLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex());
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

}  // namespace kel
