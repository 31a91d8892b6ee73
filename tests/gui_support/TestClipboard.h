#pragma once
// The clipboard as another client sees it, through xclip.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui_support/TestImage.h"
#include "tests/gui_support/TestProcess.h"

namespace GuiTest {

// The targets the clipboard owner offers; empty when there is no owner.
std::vector<std::string> ClipboardTargets();
bool ClipboardOffers(const std::string& target);
// The clipboard's data as the target; nothing when it cannot be converted.
std::optional<std::string> ReadClipboard(const std::string& target);
// The clipboard's image, read as image/png when offered, else image/bmp.
std::optional<TTestImage> ReadClipboardImage();
std::optional<std::string> ReadClipboardText();

// Owns the clipboard with one target until destroyed or until another
// client takes the clipboard.
class TClipboardOwner {
 public:
  TClipboardOwner(const std::string& target, const std::string& data);
  ~TClipboardOwner();
  TClipboardOwner(const TClipboardOwner&) = delete;
  TClipboardOwner& operator=(const TClipboardOwner&) = delete;
  bool Running() { return FProcess.Running(); }

 private:
  std::string FPath;
  TTestProcess FProcess;
};

std::unique_ptr<TClipboardOwner> PutClipboardImagePng(const TTestImage& image);
std::unique_ptr<TClipboardOwner> PutClipboardImageBmp(const TTestImage& image);
std::unique_ptr<TClipboardOwner> PutClipboardText(const std::string& text);
// Empties the clipboard: a short-lived owner with plain text takes it and leaves.
void ClearClipboard();

}  // namespace GuiTest
