#include "platform/clipboard/ClipboardBackend.h"

// The toolkit's clipboard asks other programs and waits for them inside
// the call (up to 5 s each), so the clipboard talks X11 on a connection of
// its own (X11Selection) whose events this file feeds from the event loop.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/controls/BusyCursor.h"
#include "platform/clipboard/ClipboardText.h"
#include "platform/clipboard/x11/ClipboardImageX11.h"
#include "platform/clipboard/x11/X11Selection.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Picture.h"

namespace {

using namespace std::chrono_literals;

// Other names programs give BMP data; JPEG is read, never offered.
constexpr const char* kBmpAliases[] = {"image/bmp", "image/x-bmp", "image/x-ms-bmp"};
constexpr const char* kJpegType = "image/jpeg";
// The UTF-8 names first.
constexpr const char* kTextTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"};

// An owner that sends nothing for this long has not delivered; larger
// data than this is refused before it is all held.
constexpr auto kDeliveryLimit = 2000ms;
constexpr size_t kMaxPasteBytes = size_t{1} << 29;
// A clipboard manager gets this long to take our data at exit, so that the
// program is gone within a second even when the manager never answers
// (some save what they want when the owner changes, and never reply).
constexpr auto kHandOffLimit = 700ms;

// Text as UTF-8; under the older names (Latin-1 by convention) only when
// it is plain ASCII, the same in both.
class TTextSource : public TSelectionSource {
 public:
  explicit TTextSource(const std::string& text) : FText(std::make_shared<TSelectionBytes>(text.begin(), text.end())) {
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    FTargets.assign(std::begin(kTextTypes), ascii ? std::end(kTextTypes) : std::begin(kTextTypes) + 2);
  }
  std::vector<std::string> Targets() const override { return FTargets; }
  void Produce(const std::string&, std::function<void(TSelectionBytesPtr)> done) override { done(FText); }

 private:
  TSelectionBytesPtr FText;
  std::vector<std::string> FTargets;
};

// The selection fed by the toolkit's event loop: its descriptors, its
// deadlines, and whatever Xlib has already queued before the loop sleeps.
class TClipboardLink {
 public:
  explicit TClipboardLink(std::unique_ptr<TX11Selection> selection) : FSelection(std::move(selection)) {
    auto dispatch = [this] { Dispatch(); };
    FConnection = std::make_unique<QSocketNotifier>(FSelection->ConnectionFd(), QSocketNotifier::Read);
    FWake = std::make_unique<QSocketNotifier>(FSelection->WakeFd(), QSocketNotifier::Read);
    QObject::connect(FConnection.get(), &QSocketNotifier::activated, dispatch);
    QObject::connect(FWake.get(), &QSocketNotifier::activated, dispatch);
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, dispatch);
    FBeforeSleep = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                    &FTimer, dispatch);
    // A new answer changes what the idle-time update shows: wake the loop
    // so that it runs again.
    FSelection->OnOfferChanged = [] { QTimer::singleShot(0, qApp, [] {}); };
  }
  ~TClipboardLink() { QObject::disconnect(FBeforeSleep); }
  TClipboardLink(const TClipboardLink&) = delete;
  TClipboardLink& operator=(const TClipboardLink&) = delete;

  TX11Selection& Selection() { return *FSelection; }

  void Dispatch() {
    if (FDispatching) return;
    FDispatching = true;
    FSelection->Dispatch();
    FDispatching = false;
    TSelectionClock::time_point next;
    if (FSelection->NextDeadline(next)) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - TSelectionClock::now()).count() + 1;
      FTimer.start(static_cast<int>(std::clamp<long long>(wait, 1, 1000)));
    } else {
      FTimer.stop();
    }
  }

  // Runs the event loop (input held back, so no command starts inside
  // another) until finished() holds.
  void WaitFor(const std::function<bool()>& finished) {
    while (!finished()) {
      Dispatch();
      if (finished()) break;
      QEventLoop loop;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
      poll.start(10);
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
  }

  // The target's data from the owner, with the event loop running.
  TFetchResult Fetch(const std::string& target) {
    std::optional<TFetchResult> result;
    FSelection->Fetch(target, kDeliveryLimit, kMaxPasteBytes, [&](TFetchResult& r) { result = std::move(r); });
    WaitFor([&] { return result.has_value(); });
    return std::move(*result);
  }

 private:
  std::unique_ptr<TX11Selection> FSelection;
  std::unique_ptr<QSocketNotifier> FConnection, FWake;
  QTimer FTimer;
  QMetaObject::Connection FBeforeSleep;
  bool FDispatching = false;
};

bool OffersAny(const TSelectionOffer& offer, const std::vector<std::string>& types) {
  for (const std::string& type : types)
    if (offer.Has(type)) return true;
  return false;
}

// The image types we read, in order of preference: the registered ones,
// BMP, then JPEG (lossy, so last).
std::vector<std::string> ReadableImageTypes() {
  std::vector<std::string> types;
  for (const TClipboardImageFormat& format : ClipboardImageFormats()) types.push_back(format.MimeType);
  types.insert(types.end(), std::begin(kBmpAliases), std::end(kBmpAliases));
  types.push_back(kJpegType);
  return types;
}

std::unique_ptr<TGraphic> ReaderFor(const std::string& type) {
  for (const TClipboardImageFormat& format : ClipboardImageFormats())
    if (format.MimeType == type) return format.GraphicClass.Create();
  if (type == kJpegType) return std::make_unique<TJPEGImage>();
  return std::make_unique<TBitmap>();
}

uint32_t Little(const TSelectionBytes& b, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

// An image whose header gives it no pixels (a width or height of 0) is
// nothing to paste, like an empty payload, rather than an error.
bool DeclaresNoPixels(const TSelectionBytes& b) {
  static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (b.size() >= 24 && std::equal(std::begin(png), std::end(png), b.begin()))
    return (b[16] | b[17] | b[18] | b[19]) == 0 || (b[20] | b[21] | b[22] | b[23]) == 0;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    bool core = Little(b, 14, 4) == 12;
    uint32_t width = core ? Little(b, 18, 2) : Little(b, 18, 4);
    uint32_t height = core ? Little(b, 20, 2) : Little(b, 22, 4);
    return width == 0 || height == 0;
  }
  return false;
}

// Decodes in a worker thread with the event loop running: a large image
// must not keep the window from answering. Nothing for an image of no size.
std::unique_ptr<TBitmap> DecodePasted(TClipboardLink& link, const std::string& type, const TSelectionBytes& bytes) {
  std::unique_ptr<TBitmap> bitmap;
  std::exception_ptr failure;
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    try {
      TByteViewStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
      std::unique_ptr<TGraphic> graphic = ReaderFor(type);
      graphic->ReadFromStream(stream);
      if (graphic->IsEmpty() || graphic->ImageWidth() <= 0 || graphic->ImageHeight() <= 0) {
        finished = true;
        return;
      }
      if (dynamic_cast<TBitmap*>(graphic.get())) {
        bitmap.reset(static_cast<TBitmap*>(graphic.release()));
      } else {
        bitmap = std::make_unique<TBitmap>();
        bitmap->CopyFrom(graphic.get());
      }
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
  });
  link.WaitFor([&] { return finished.load(); });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (bitmap && bitmap->Empty()) bitmap.reset();
  return bitmap;
}

void RaiseFetchFailure(TFetchStatus status) {
  switch (status) {
    case TFetchStatus::fsTimedOut:
      throw EClipboardException(RtlText::SClipboardOwnerSilent);
    case TFetchStatus::fsTooLarge:
      throw EClipboardException(RtlText::SClipboardTooLarge);
    default:
      throw EClipboardException(RtlText::SClipboardOwnerRefused);
  }
}

// The clipboard on its own X11 connection, fed by the toolkit's event loop.
class TX11ClipboardBackend : public TClipboardBackend {
 public:
  explicit TX11ClipboardBackend(std::unique_ptr<TX11Selection> selection) : FLink(std::move(selection)) {}

  bool HasFormat(TClipboardFormat format) override {
    const TSelectionOffer& offer = FLink.Selection().Offer();
    if (!offer.Known) return false;
    if (format == CF_BITMAP) return OffersAny(offer, ReadableImageTypes());
    if (format == CF_TEXT) return OffersAny(offer, {std::begin(kTextTypes), std::end(kTextTypes)});
    return false;
  }

  void PutImage(const TGraphic& graphic) override {
    TX11Selection& selection = FLink.Selection();
    // An empty image leaves an empty clipboard rather than image data of nothing.
    if (graphic.IsEmpty()) return Clear();
    selection.Own(TClipboardImageSource::Create(selection, graphic));
    if (!selection.Owns()) throw EClipboardException(RtlText::SCannotOpenClipboard);
  }

  void GetImage(TPersistent& dest) override {
    // Waiting for the owner's data runs event loops of its own.
    TBusyCursorWatch::THold busy;
    const TSelectionOffer& offer = FLink.Selection().Offer();
    std::string type;
    for (const std::string& candidate : ReadableImageTypes())
      if (type.empty() && offer.Has(candidate)) type = candidate;
    if (type.empty()) throw EClipboardException(RtlText::SUnknownClipboardFormat);
    TFetchResult result = FLink.Fetch(type);
    if (result.Outcome != TFetchStatus::fsDone) RaiseFetchFailure(result.Outcome);
    // Nothing sent is nothing to paste: the destination keeps its image.
    if (result.Bytes.empty() || DeclaresNoPixels(result.Bytes)) return;
    std::unique_ptr<TBitmap> bitmap = DecodePasted(FLink, type, result.Bytes);
    if (bitmap) dest.CopyFrom(bitmap.get());
  }

  std::string Text() override {
    const TSelectionOffer& offer = FLink.Selection().Offer();
    for (const char* type : kTextTypes) {
      if (!offer.Has(type)) continue;
      TFetchResult result = FLink.Fetch(type);
      if (result.Outcome == TFetchStatus::fsDone) return std::string(result.Bytes.begin(), result.Bytes.end());
    }
    return {};
  }

  void PutText(const std::string& text) override { FLink.Selection().Own(std::make_shared<TTextSource>(text)); }

  void Clear() override { FLink.Selection().Disown(); }

  // Workers post to the selection: they end before it goes.
  void ShutDown() override { TClipboardWorkers::JoinAll(); }

  void HandToManager() override {
    if (!FLink.Selection().Owns()) return;
    bool finished = false;
    // What we offer, in our order (image/png first).
    std::vector<std::string> targets;
    const TSelectionOffer& offer = FLink.Selection().Offer();
    if (offer.Ours) targets = offer.Targets;
    FLink.Selection().HandOff(targets, kHandOffLimit, [&](bool) { finished = true; });
    FLink.WaitFor([&] { return finished; });
  }

 private:
  TClipboardLink FLink;
};

}  // namespace

// None without an X display (another platform of the toolkit, or none).
std::unique_ptr<TClipboardBackend> OpenSystemClipboardBackend() {
  if (!qGuiApp || QGuiApplication::platformName() != "xcb") return nullptr;
  std::unique_ptr<TX11Selection> selection = TX11Selection::Open();
  if (!selection) return nullptr;
  return std::make_unique<TX11ClipboardBackend>(std::move(selection));
}
