#pragma once
// An image on the clipboard as other programs see it: offered at once in
// every registered image type and as image/bmp, each produced in a worker
// thread when first asked for (the first registered type, usually PNG, is
// started at once) and kept while the image is offered.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/clipboard/x11/X11Selection.h"
#include "platform/graphics/Graphic.h"

inline constexpr const char* kClipboardBmpType = "image/bmp";

// Worker threads of the clipboard, joined before the program ends.
class TClipboardWorkers {
 public:
  static void Start(std::function<void()> work);
  static void JoinAll();
};

class TClipboardImageSource : public TSelectionSource, public std::enable_shared_from_this<TClipboardImageSource> {
 public:
  // Takes the image (a copy: the caller's may change) and starts the first
  // format's encoding. Results come back through the selection's Post.
  static std::shared_ptr<TClipboardImageSource> Create(TX11Selection& selection, const TGraphic& image);

  std::vector<std::string> Targets() const override;
  void Produce(const std::string& target, std::function<void(TSelectionBytesPtr)> done) override;

 private:
  TClipboardImageSource(TX11Selection& selection, std::unique_ptr<TGraphic> image);
  void Start(const std::string& target);
  // The copy taken at the copy, converted into the kept format once.
  void KeepConverted();
  TSelectionBytesPtr Encode(const std::string& target);

  TX11Selection& FSelection;
  // Used by one worker at a time.
  std::mutex FImageLock;
  std::unique_ptr<TGraphic> FImage;
  std::vector<std::string> FTargets;
  // Interface thread only.
  std::map<std::string, TSelectionBytesPtr> FMade;
  std::map<std::string, std::vector<std::function<void(TSelectionBytesPtr)>>> FWaiting;
};
