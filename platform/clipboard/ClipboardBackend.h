#pragma once
// What a system's clipboard does for TClipboard (Clipboard.h), one
// implementation per system and a null one where there is no clipboard to
// reach, chosen in Clipboard.cpp.

#include <memory>
#include <string>

#include "platform/clipboard/Clipboard.h"

class TClipboardBackend {
 public:
  virtual ~TClipboardBackend() = default;
  virtual bool HasFormat(TClipboardFormat format) = 0;
  // An empty image empties the clipboard.
  virtual void PutImage(const TGraphic& image) = 0;
  virtual void GetImage(TPersistent& dest) = 0;
  virtual std::string Text() = 0;
  virtual void PutText(const std::string& text) = 0;
  virtual void Clear() = 0;
  virtual void HandToManager() = 0;
  // Before the toolkit goes (ShutDownClipboard), ahead of the backend's end.
  virtual void ShutDown() = 0;
};

// The system's clipboard, one implementation file per system chosen by the
// build; null when it cannot be reached now (no display, or the toolkit not
// yet started), so that it is asked again next time.
std::unique_ptr<TClipboardBackend> OpenSystemClipboardBackend();

// No clipboard: it offers nothing and refuses the rest with "Cannot open
// clipboard".
class TNullClipboardBackend : public TClipboardBackend {
 public:
  bool HasFormat(TClipboardFormat) override { return false; }
  void PutImage(const TGraphic&) override { Refuse(); }
  void GetImage(TPersistent&) override { Refuse(); }
  std::string Text() override { Refuse(); }
  void PutText(const std::string&) override { Refuse(); }
  void Clear() override { Refuse(); }
  void HandToManager() override {}
  void ShutDown() override {}

 private:
  [[noreturn]] static void Refuse();
};
