#pragma once
// Icon images as PNG streams, written by the program's own PNG codec: the
// colour goes in through a bitmap, the alpha into the image's alpha plane.

#include "platform/resources/Icons.h"
#include "tools/resgen/ResourceWriter.h"

namespace ostrane_resgen {

// Needs the codec started (PngCodecStartup).
TBytes EncodePngIconImage(const TIconImage& image);

}  // namespace ostrane_resgen
