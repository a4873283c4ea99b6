/*
 * Builds the list on the first call; later calls share it.
 */
#include "app/shell/OtherApps.h"

namespace kel {

const OtherAppsList& shippedOtherApps() {
    static const OtherAppsList list{"Kelvane", {}, {}, "See all"};
    return list;
}

}  // namespace kel
