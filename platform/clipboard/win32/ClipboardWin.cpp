// The clipboard on Windows: an image goes on it as CF_DIB, from which the
// system makes CF_BITMAP for the programs that ask for that, and in every
// registered image type, image/png as the registered format "PNG" that other
// programs know; pasting takes the first registered type offered, else
// CF_DIB (which the system also makes from CF_BITMAP). All of it is
// written and read by the graphics layer and our codecs.

#include <algorithm>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/WideText.h"
#include "platform/clipboard/ClipboardBackend.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/clipboard/win32/Win32Clipboard.h"
#include "platform/graphics/Bitmap.h"

namespace w32 = ostrane::win32;

namespace {

// The clipboard format name other Windows programs use for a MIME type.
unsigned FormatOf(const std::string& mimeType) {
  return w32::RegisteredFormat(mimeType == "image/png" ? "PNG" : mimeType);
}

std::vector<uint8_t> Encoded(const TGraphic& image, const TClipboardImageFormat& format) {
  TMemoryStream stream;
  if (&image.ClassType() == &format.GraphicClass.Info()) {
    const_cast<TGraphic&>(image).WriteToStream(stream);
  } else {
    std::unique_ptr<TGraphic> encoder = format.GraphicClass.Create();
    if (format.Prepare) format.Prepare(*encoder);
    encoder->CopyFrom(&image);
    encoder->WriteToStream(stream);
  }
  return stream.TakeBytes();
}

// A device-independent bitmap: a BMP file without its 14-byte file header,
// 24 bits a pixel so every reader takes it.
std::vector<uint8_t> Dib(const TGraphic& image) {
  TBitmap bitmap;
  bitmap.CopyFrom(&image);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  TMemoryStream stream;
  bitmap.WriteToStream(stream);
  std::vector<uint8_t> bytes = stream.TakeBytes();
  bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(14, bytes.size()));
  return bytes;
}

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

// CF_DIB data as a BMP file: the file header in front, its offset to the
// pixels counted past the header, the colour masks and the colour table.
std::vector<uint8_t> BmpFileOf(const std::vector<uint8_t>& dib) {
  if (dib.size() < 16) return {};
  const uint32_t headerSize = Little(dib, 0, 4);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || dib.size() < 36)) return {};
  const uint32_t bitCount = core ? Little(dib, 10, 2) : Little(dib, 14, 2);
  const uint32_t used = core ? 0 : Little(dib, 32, 4);
  const uint64_t colours = used ? used : bitCount <= 8 ? (uint64_t{1} << bitCount) : 0;
  const uint64_t masks = !core && headerSize == 40 && Little(dib, 16, 4) == 3 ? 12 : 0;
  const uint64_t offset = 14 + uint64_t{headerSize} + masks + colours * (core ? 3 : 4);
  if (offset > 14 + dib.size()) return {};
  std::vector<uint8_t> file = {'B', 'M'};
  auto put = [&file](uint64_t value) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(14 + dib.size());
  put(0);
  put(offset);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

// Decoded by the graphic; none for data of no image or no size.
std::unique_ptr<TBitmap> Decode(std::unique_ptr<TGraphic> graphic, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  TByteViewStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  graphic->ReadFromStream(stream);
  if (graphic->IsEmpty() || graphic->ImageWidth() <= 0 || graphic->ImageHeight() <= 0) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->CopyFrom(graphic.get());
  if (bitmap->Empty()) return nullptr;
  return bitmap;
}

bool OffersImage() {
  for (const TClipboardImageFormat& format : ClipboardImageFormats())
    if (w32::ClipboardHas(FormatOf(format.MimeType))) return true;
  return w32::ClipboardHas(w32::DibFormat());
}

// The system's clipboard through user32, its window made when first used.
class TWin32ClipboardBackend : public TClipboardBackend {
 public:
  bool HasFormat(TClipboardFormat format) override {
    if (format == CF_BITMAP) return OffersImage();
    if (format == CF_TEXT) return w32::ClipboardHas(w32::UnicodeTextFormat());
    return false;
  }

  void PutImage(const TGraphic& graphic) override {
    // An empty image leaves an empty clipboard rather than image data of nothing.
    if (graphic.IsEmpty()) return Clear();
    std::vector<w32::TClipData> items;
    for (const TClipboardImageFormat& format : ClipboardImageFormats())
      items.push_back({FormatOf(format.MimeType), Encoded(graphic, format)});
    items.push_back({w32::DibFormat(), Dib(graphic)});
    if (!w32::PutOnClipboard(items)) throw EClipboardException(RtlText::SCannotOpenClipboard);
  }

  void GetImage(TPersistent& dest) override {
    for (const TClipboardImageFormat& format : ClipboardImageFormats()) {
      const unsigned id = FormatOf(format.MimeType);
      if (!w32::ClipboardHas(id)) continue;
      auto bytes = w32::ClipboardData(id);
      if (!bytes) throw EClipboardException(RtlText::SCannotOpenClipboard);
      if (std::unique_ptr<TBitmap> bitmap = Decode(format.GraphicClass.Create(), *bytes)) dest.CopyFrom(bitmap.get());
      return;
    }
    if (!w32::ClipboardHas(w32::DibFormat())) throw EClipboardException(RtlText::SUnknownClipboardFormat);
    auto dib = w32::ClipboardData(w32::DibFormat());
    if (!dib) throw EClipboardException(RtlText::SCannotOpenClipboard);
    if (std::unique_ptr<TBitmap> bitmap = Decode(std::make_unique<TBitmap>(), BmpFileOf(*dib)))
      dest.CopyFrom(bitmap.get());
  }

  std::string Text() override {
    auto bytes = w32::ClipboardData(w32::UnicodeTextFormat());
    if (!bytes) return {};
    std::wstring text(bytes->size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>((*bytes)[2 * i] | (*bytes)[2 * i + 1] << 8);
    return Utf8Text(std::wstring_view(text.c_str()));
  }

  void PutText(const std::string& text) override {
    std::wstring wide = WideText(text);
    std::vector<uint8_t> bytes;
    for (wchar_t unit : wide) bytes.push_back(static_cast<uint8_t>(unit)), bytes.push_back(static_cast<uint8_t>(unit >> 8));
    bytes.push_back(0), bytes.push_back(0);
    if (!w32::PutOnClipboard({{w32::UnicodeTextFormat(), std::move(bytes)}}))
      throw EClipboardException(RtlText::SCannotOpenClipboard);
  }

  void Clear() override {
    if (!w32::PutOnClipboard({})) throw EClipboardException(RtlText::SCannotOpenClipboard);
  }

  // What we put is with the system already; nothing to hand over.
  void HandToManager() override {}

  void ShutDown() override { w32::DestroyClipboardWindow(); }
};

}  // namespace

std::unique_ptr<TClipboardBackend> OpenSystemClipboardBackend() { return std::make_unique<TWin32ClipboardBackend>(); }

// The system keeps what is put on its clipboard: nothing is left to serve.
TServeEnd ServeClipboardImage(const TGraphic& image, std::chrono::milliseconds, const std::function<void()>& owned) {
  Clipboard().CopyFrom(&image);
  if (owned) owned();
  return TServeEnd::seSaved;
}
