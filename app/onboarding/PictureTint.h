// The colours the tour's pictures name: the desktop's system colours and
// the tour's accent. The views turn them into colours (widgets/).
#pragma once

namespace kel {

enum class PictureTint { red, yellow, green, cyan, purple, blue, pink, orange, accent };

}  // namespace kel
