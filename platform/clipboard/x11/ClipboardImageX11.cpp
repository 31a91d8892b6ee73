#include "platform/clipboard/x11/ClipboardImageX11.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>

#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"

// ---- Workers

namespace {

// A worker and whether its work has ended (it may still be returning).
struct TWorker {
  std::thread Thread;
  std::shared_ptr<std::atomic<bool>> Ended;
};

struct TWorkerList {
  std::mutex Lock;
  std::vector<TWorker> Threads;
  ~TWorkerList() {
    for (TWorker& worker : Threads) worker.Thread.join();
  }
};

TWorkerList& Workers() {
  static TWorkerList list;
  return list;
}

}  // namespace

void TClipboardWorkers::Start(std::function<void()> work) {
  TWorkerList& list = Workers();
  std::lock_guard lock(list.Lock);
  // Workers whose work has ended are joined here, so that every copy does
  // not leave a finished thread's stack behind until the program ends.
  std::erase_if(list.Threads, [](TWorker& worker) {
    if (!worker.Ended->load(std::memory_order_acquire)) return false;
    worker.Thread.join();
    return true;
  });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  list.Threads.push_back({std::thread([work = std::move(work), ended] {
                            work();
                            ended->store(true, std::memory_order_release);
                          }),
                          ended});
}

void TClipboardWorkers::JoinAll() {
  std::vector<TWorker> threads;
  {
    TWorkerList& list = Workers();
    std::lock_guard lock(list.Lock);
    threads.swap(list.Threads);
  }
  for (TWorker& worker : threads) worker.Thread.join();
}

// ---- The copied image

namespace {

// The image is kept in the first registered format's class (the PNG object
// holds its pixels packed), else as a bitmap.
std::unique_ptr<TGraphic> NewKeptImage() {
  const auto& formats = ClipboardImageFormats();
  if (formats.empty()) return std::make_unique<TBitmap>();
  std::unique_ptr<TGraphic> kept = formats.front().GraphicClass.Create();
  if (formats.front().Prepare) formats.front().Prepare(*kept);
  return kept;
}

}  // namespace

std::shared_ptr<TClipboardImageSource> TClipboardImageSource::Create(TX11Selection& selection, const TGraphic& image) {
  // A bitmap's copy shares its rows until either writes, so the copy costs
  // nothing here and the conversion runs in the first worker.
  std::unique_ptr<TGraphic> copy =
      dynamic_cast<const TBitmap*>(&image) ? std::make_unique<TBitmap>() : NewKeptImage();
  copy->CopyFrom(&image);
  std::shared_ptr<TClipboardImageSource> source(new TClipboardImageSource(selection, std::move(copy)));
  const auto& formats = ClipboardImageFormats();
  if (!formats.empty()) source->Start(formats.front().MimeType);
  return source;
}

TClipboardImageSource::TClipboardImageSource(TX11Selection& selection, std::unique_ptr<TGraphic> image)
    : FSelection(selection), FImage(std::move(image)) {
  for (const TClipboardImageFormat& format : ClipboardImageFormats()) FTargets.push_back(format.MimeType);
  FTargets.push_back(kClipboardBmpType);
}

void TClipboardImageSource::KeepConverted() {
  const auto& formats = ClipboardImageFormats();
  if (formats.empty() || &FImage->ClassType() == &formats.front().GraphicClass.Info()) return;
  std::unique_ptr<TGraphic> kept = NewKeptImage();
  kept->CopyFrom(FImage.get());
  FImage = std::move(kept);
}

std::vector<std::string> TClipboardImageSource::Targets() const { return FTargets; }

void TClipboardImageSource::Produce(const std::string& target, std::function<void(TSelectionBytesPtr)> done) {
  if (std::find(FTargets.begin(), FTargets.end(), target) == FTargets.end()) return done(nullptr);
  if (auto made = FMade.find(target); made != FMade.end()) return done(made->second);
  bool started = FWaiting.count(target) > 0;
  FWaiting[target].push_back(std::move(done));
  if (!started) Start(target);
}

void TClipboardImageSource::Start(const std::string& target) {
  FWaiting.try_emplace(target);
  std::weak_ptr<TClipboardImageSource> weak = weak_from_this();
  std::shared_ptr<TClipboardImageSource> self = shared_from_this();
  TX11Selection* selection = &FSelection;
  TClipboardWorkers::Start([self, weak, selection, target]() mutable {
    TSelectionBytesPtr bytes = self->Encode(target);
    // The encoder's working memory (zlib, filter rows, the stream's growth)
    // would otherwise stay with this thread's allocator arena.
    malloc_trim(0);
    // The source lives on in the interface thread only as long as it is offered.
    self.reset();
    selection->Post([weak, target, bytes] {
      auto source = weak.lock();
      if (!source) return;
      source->FMade[target] = bytes;
      auto waiting = std::move(source->FWaiting[target]);
      source->FWaiting.erase(target);
      for (auto& done : waiting) done(bytes);
    });
  });
}

TSelectionBytesPtr TClipboardImageSource::Encode(const std::string& target) {
  std::lock_guard lock(FImageLock);
  try {
    KeepConverted();
    TMemoryStream stream;
    const auto& formats = ClipboardImageFormats();
    auto format = std::find_if(formats.begin(), formats.end(),
                               [&](const TClipboardImageFormat& f) { return f.MimeType == target; });
    if (format != formats.end() && format == formats.begin()) {
      FImage->WriteToStream(stream);
    } else if (format != formats.end()) {
      std::unique_ptr<TGraphic> encoder = format->GraphicClass.Create();
      if (format->Prepare) format->Prepare(*encoder);
      encoder->CopyFrom(FImage.get());
      encoder->WriteToStream(stream);
    } else {
      TBitmap bitmap;
      bitmap.CopyFrom(FImage.get());
      bitmap.WriteToStream(stream);
    }
    return std::make_shared<const TSelectionBytes>(stream.TakeBytes());
  } catch (...) {
    // A format that cannot be made is refused to the requestor.
    return nullptr;
  }
}

// ---- Serving without an event loop

namespace {

// Exchanges still under way when serving ends get this long to finish.
constexpr std::chrono::milliseconds kSettleLimit{2500};

}  // namespace

TServeEnd ServeClipboardImage(const TGraphic& image, std::chrono::milliseconds limit,
                              const std::function<void()>& owned) {
  auto deadline = TSelectionClock::now() + limit;
  TServeEnd end = TServeEnd::seTimeLimit;
  {
    std::unique_ptr<TX11Selection> selection = TX11Selection::Open();
    if (!selection) return TServeEnd::seNoDisplay;
    auto source = TClipboardImageSource::Create(*selection, image);
    std::vector<std::string> targets = source->Targets();
    selection->Own(source);
    source.reset();
    if (owned && selection->Owns()) owned();
    bool saved = false, answered = false;
    if (selection->ManagerPresent())
      selection->HandOff(targets, std::chrono::duration_cast<std::chrono::milliseconds>(limit), [&](bool ok) {
        saved = ok;
        answered = true;
      });
    selection->ServeUntil([&] { return !selection->Owns() || (answered && saved); }, deadline);
    end = saved ? TServeEnd::seSaved : !selection->Owns() ? TServeEnd::seTaken : TServeEnd::seTimeLimit;
    // A new owner is asked what it offers as soon as it takes over; its
    // answer must still find our window, or a client that ends on X errors
    // (xclip) dies of it and the clipboard is empty again.
    selection->ServeUntil([&] { return !selection->Busy(); }, TSelectionClock::now() + kSettleLimit);
    // The workers post to the selection: they end before it goes.
    TClipboardWorkers::JoinAll();
  }
  return end;
}
