#include "platform/clipboard/Clipboard.h"

#include "platform/base/Exceptions.h"
#include "platform/clipboard/ClipboardBackend.h"

namespace {

std::unique_ptr<TClipboardBackend>& BackendSlot() {
  static std::unique_ptr<TClipboardBackend> backend;
  return backend;
}

TClipboardBackend& Backend() {
  std::unique_ptr<TClipboardBackend>& backend = BackendSlot();
  if (!backend) backend = OpenSystemClipboardBackend();
  if (backend) return *backend;
  static TNullClipboardBackend none;
  return none;
}

}  // namespace

void TNullClipboardBackend::Refuse() { throw EClipboardException(RtlText::SCannotOpenClipboard); }

bool TClipboard::HasFormat(TClipboardFormat format) const { return Backend().HasFormat(format); }

void TClipboard::CopyFrom(const TPersistent* source) {
  auto* graphic = dynamic_cast<const TGraphic*>(source);
  if (!graphic) return TPersistent::CopyFrom(source);
  Backend().PutImage(*graphic);
}

void TClipboard::CopyInto(TPersistent& dest) const { Backend().GetImage(dest); }

std::string TClipboard::AsText() const { return Backend().Text(); }

void TClipboard::SetAsText(const std::string& text) { Backend().PutText(text); }

void TClipboard::Clear() { Backend().Clear(); }

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

void HandClipboardToManager() {
  if (std::unique_ptr<TClipboardBackend>& backend = BackendSlot()) backend->HandToManager();
}

void ShutDownClipboard() {
  std::unique_ptr<TClipboardBackend>& backend = BackendSlot();
  if (backend) backend->ShutDown();
  backend.reset();
}
