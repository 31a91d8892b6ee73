#pragma once
// PNG icon images, read by the program's PNG codec.

#include <optional>
#include <span>

#include "platform/resources/Icons.h"

std::optional<TIconImage> DecodePngIconImage(std::span<const uint8_t> data);
