#include "platform/clipboard/ClipboardFormats.h"

#include "platform/clipboard/Clipboard.h"

std::vector<TClipboardImageFormat>& ClipboardImageFormats() {
  static std::vector<TClipboardImageFormat> formats;
  return formats;
}

void RegisterClipboardImageFormat(const std::string& mimeType, TGraphicClass graphicClass,
                                  std::function<void(TGraphic&)> prepare) {
  UnregisterClipboardImageFormat(mimeType);
  ClipboardImageFormats().push_back({mimeType, graphicClass, std::move(prepare)});
}

void UnregisterClipboardImageFormat(const std::string& mimeType) {
  std::erase_if(ClipboardImageFormats(),
                [&](const TClipboardImageFormat& format) { return format.MimeType == mimeType; });
}
