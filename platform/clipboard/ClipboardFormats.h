#pragma once
// The image types registered for the clipboard (RegisterClipboardImageFormat),
// in the order of registration, which every backend offers and prefers
// before its own bitmap format.

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Graphic.h"

// A MIME type whose data a graphic class reads and writes with its stream
// operations; prepare (optional) sets the class up for clipboard data before
// it writes, e.g. a compression level.
struct TClipboardImageFormat {
  std::string MimeType;
  TGraphicClass GraphicClass;
  std::function<void(TGraphic&)> Prepare;
};
std::vector<TClipboardImageFormat>& ClipboardImageFormats();
