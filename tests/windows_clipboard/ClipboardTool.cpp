// The Windows clipboard of the platform, driven from a test script:
//   ostrane_clipboard_tool copy FILE.bmp    puts a test image on the
//                                           clipboard and saves it as FILE
//   ostrane_clipboard_tool paste FILE.bmp   saves the clipboard's image
//   ostrane_clipboard_tool copy-text FILE   puts FILE's UTF-8 text on it
//   ostrane_clipboard_tool paste-text FILE  saves its text as UTF-8
// PNG data on the clipboard is written and read by our codec, as the
// program registers it.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/graphics/Bitmap.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"

namespace {

// Each pixel differs from its neighbours: a shifted or flipped copy shows.
void DrawPattern(TBitmap& bitmap) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(48, 32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) {
      row[3 * x] = static_cast<uint8_t>(40 + 4 * y);       // blue
      row[3 * x + 1] = static_cast<uint8_t>(255 - 5 * x);  // green
      row[3 * x + 2] = static_cast<uint8_t>(x * y % 256);  // red
    }
  }
}

int Run(const std::string& command, const std::string& file) {
  if (command == "copy-text") {
    TMemoryStream text;
    text.LoadFromFile(file);
    Clipboard().SetAsText(std::string(text.Bytes().begin(), text.Bytes().end()));
    return 0;
  }
  if (command == "paste-text") {
    const std::string text = Clipboard().AsText();
    TMemoryStream(std::vector<uint8_t>(text.begin(), text.end())).SaveToFile(file);
    return 0;
  }
  TBitmap bitmap;
  if (command == "copy") {
    DrawPattern(bitmap);
    Clipboard().Assign(bitmap);
  } else if (command == "paste") {
    if (!Clipboard().HasFormat(CF_BITMAP)) throw EClipboardException("no image on the clipboard");
    Clipboard().CopyInto(bitmap);
  } else {
    std::fprintf(stderr, "usage: ostrane_clipboard_tool copy|paste FILE.bmp, copy-text|paste-text FILE\n");
    return 2;
  }
  bitmap.SaveToFile(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Run("", "");
  PngCodecStartup();
  RegisterClipboardImageFormat("image/png", TGraphicClass::Of<TPNGObject>());
  int status = 1;
  try {
    status = Run(argv[1], argv[2]);
  } catch (const Exception& error) {
    std::fprintf(stderr, "%s: %s\n", std::string(error.ClassName()).c_str(), error.Message().c_str());
  }
  ShutDownClipboard();
  UnregisterClipboardImageFormat("image/png");
  PngCodecShutdown();
  return status;
}
