#include "app/onboarding/IntroNotifier.h"

namespace kel {

IntroNotifier& IntroNotifier::shared() {
    // Never destroyed: a connection may outlive any owner we could give it.
    static auto* notifier = new IntroNotifier;
    return *notifier;
}

}  // namespace kel
