#include "platform/controls/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/controls/BusyCursor.h"
#include "platform/controls/ControlsText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace {

struct TImageFormat {
  std::string MimeType;
  TGraphicClass GraphicClass;
};

constexpr const char* kBmpType = "image/bmp";
// Other names programs give BMP data.
constexpr const char* kBmpAliases[] = {"image/bmp", "image/x-bmp", "image/x-ms-bmp"};

std::vector<TImageFormat>& ImageFormats() {
  static std::vector<TImageFormat> formats;
  return formats;
}

// What the clipboard offers, asked once after each change of its owner or
// contents (asking goes to the owning program and back). A change that
// arrives while the question is out makes the answer stale, and answers
// are asked again after a second in case a change notice was missed --
// unless the owner was slow to answer, which would stall the program
// every second; then only a change notice renews it.
struct TOffer {
  bool Known = false;
  bool Image = false;
  bool Text = false;
  bool SlowOwner = false;
  uint64_t Generation = 0;
  std::chrono::steady_clock::time_point AskedAt;
  QMetaObject::Connection Watch;
  void Forget() {
    Known = false;
    ++Generation;
  }
};

constexpr auto kOfferLifetime = std::chrono::seconds(1);
constexpr auto kSlowAnswer = std::chrono::milliseconds(250);

TOffer& Offer() {
  static TOffer offer;
  return offer;
}

QClipboard& SystemClipboard() {
  QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) throw EClipboardException(RtlText::SCannotOpenClipboard);
  TOffer& offer = Offer();
  if (!offer.Watch) {
    offer.Watch = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { Offer().Forget(); });
  }
  return *clipboard;
}

const TOffer& CurrentOffer() {
  QClipboard& clipboard = SystemClipboard();
  TOffer& offer = Offer();
  auto now = std::chrono::steady_clock::now();
  if (offer.Known && (offer.SlowOwner || now - offer.AskedAt < kOfferLifetime)) return offer;
  uint64_t generation = offer.Generation;
  const QMimeData* data = clipboard.mimeData(QClipboard::Clipboard);
  bool image = false;
  bool text = data && data->hasText();
  if (data) {
    for (const TImageFormat& format : ImageFormats())
      image = image || data->hasFormat(QString::fromStdString(format.MimeType));
    for (const char* type : kBmpAliases) image = image || data->hasFormat(type);
  }
  offer.Image = image;
  offer.Text = text;
  offer.Known = offer.Generation == generation;
  offer.AskedAt = now;
  offer.SlowOwner = std::chrono::steady_clock::now() - now > kSlowAnswer;
  return offer;
}

// The clipboard's image as a bitmap: the first registered type offered, else
// BMP data; none when neither is there.
std::unique_ptr<TBitmap> ReadImage() {
  const QMimeData* data = SystemClipboard().mimeData(QClipboard::Clipboard);
  if (!data) return nullptr;
  for (const TImageFormat& format : ImageFormats()) {
    QString type = QString::fromStdString(format.MimeType);
    if (!data->hasFormat(type)) continue;
    QByteArray bytes = data->data(type);
    TByteViewStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    std::unique_ptr<TGraphic> graphic = format.GraphicClass.Create();
    graphic->ReadFromStream(stream);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->CopyFrom(graphic.get());
    return bitmap;
  }
  for (const char* type : kBmpAliases) {
    if (!data->hasFormat(type)) continue;
    QByteArray bytes = data->data(type);
    TByteViewStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->ReadFromStream(stream);
    return bitmap;
  }
  return nullptr;
}

QByteArray ToBytes(const TMemoryStream& stream) {
  const std::vector<uint8_t>& bytes = stream.Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

bool TClipboard::HasFormat(TClipboardFormat format) const {
  if (format == CF_BITMAP) return CurrentOffer().Image;
  if (format == CF_TEXT) return CurrentOffer().Text;
  return false;
}

void TClipboard::CopyFrom(const TPersistent* source) {
  auto* graphic = dynamic_cast<const TGraphic*>(source);
  if (!graphic) return TPersistent::CopyFrom(source);
  QClipboard& clipboard = SystemClipboard();
  TClipboardFormat format = 0;
  THandle handle = 0;
  HPALETTE palette;
  const_cast<TGraphic*>(graphic)->WriteClipboardData(format, handle, palette);
  // The handle is ours from here on.
  TBitmap bitmap;
  if (format == CF_BITMAP) bitmap.SetHandle(HBITMAP(handle));
  if (palette) DeleteObject(palette);
  if (format != CF_BITMAP) throw EClipboardException(RtlText::SUnknownClipboardFormat);
  // An empty image leaves an empty clipboard rather than image data of nothing.
  if (bitmap.Empty()) return Clear();

  auto data = std::make_unique<QMimeData>();
  for (const TImageFormat& imageFormat : ImageFormats()) {
    std::unique_ptr<TGraphic> encoder = imageFormat.GraphicClass.Create();
    encoder->CopyFrom(&bitmap);
    TMemoryStream stream;
    encoder->WriteToStream(stream);
    data->setData(QString::fromStdString(imageFormat.MimeType), ToBytes(stream));
  }
  TMemoryStream bmp;
  bitmap.WriteToStream(bmp);
  data->setData(kBmpType, ToBytes(bmp));
  clipboard.setMimeData(data.release(), QClipboard::Clipboard);
  Offer().Forget();
}

void TClipboard::CopyInto(TPersistent& dest) const {
  // Asking the owner for its data runs event loops of the toolkit's own.
  TBusyCursorWatch::THold busy;
  std::unique_ptr<TBitmap> bitmap = ReadImage();
  if (!bitmap) throw EClipboardException(RtlText::SUnknownClipboardFormat);
  dest.CopyFrom(bitmap.get());
}

std::string TClipboard::AsText() const { return SystemClipboard().text(QClipboard::Clipboard).toStdString(); }

void TClipboard::SetAsText(const std::string& text) {
  SystemClipboard().setText(QString::fromStdString(text), QClipboard::Clipboard);
  Offer().Forget();
}

void TClipboard::Clear() {
  SystemClipboard().clear(QClipboard::Clipboard);
  Offer().Forget();
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

void RegisterClipboardImageFormat(const std::string& mimeType, TGraphicClass graphicClass) {
  UnregisterClipboardImageFormat(mimeType);
  ImageFormats().push_back({mimeType, graphicClass});
}

void UnregisterClipboardImageFormat(const std::string& mimeType) {
  std::erase_if(ImageFormats(), [&](const TImageFormat& format) { return format.MimeType == mimeType; });
}
