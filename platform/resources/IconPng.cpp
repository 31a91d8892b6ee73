#include "platform/resources/IconPng.h"

std::optional<TIconImage> DecodePngIconImage(std::span<const uint8_t>) { return std::nullopt; }
