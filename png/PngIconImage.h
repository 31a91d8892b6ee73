#pragma once
// PNG images of the resources' icons, read by the program's PNG codec. The
// resources sit below the codec and reach it through the reader registered
// at start-up (RegisterPngIconReader).

#include <optional>
#include <span>

#include "platform/resources/Icons.h"

// The image with straight alpha; none when it is malformed or larger than
// 256 pixels a side. Needs the codec started (PngCodecStartup).
std::optional<TIconImage> ReadPngIconImage(std::span<const uint8_t> data);
