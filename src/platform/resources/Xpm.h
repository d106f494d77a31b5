#pragma once
// The XPM reader for the icon sources (src/app/icons/*.xpm): the XPM 3 text form, one or two
// characters per pixel, colours given as `c #RRGGBB` (also #RGB and #RRRRGGGGBBBB), `c None` for
// transparency and the names black and white. The first `c` value of a colour is used; failing
// that `g`, `g4` or `m`.
#include <string_view>

#include "platform/graphics/IconImage.h"
#include "platform/resources/IconError.h"

// Opaque pixels get alpha 0xFF; transparent ones are 0 in every channel.
// Throws EIconError "line L, column C: what" on malformed text.
TIconImage DecodeXpm(std::string_view Text);
