#include "platform/graphics/Picture.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/graphics/Bitmap.h"

namespace {

std::vector<TFileFormat>& Registry() {
  static std::vector<TFileFormat> formats;
  return formats;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The extension of the last path component, without the dot; empty when it
// has none.
std::string ExtensionOf(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < start) return {};
  return fileName.substr(dot + 1);
}

// A new, empty graphic of the class of the given one.
std::unique_ptr<TGraphic> NewGraphicLike(const TGraphic& graphic) {
  if (&graphic.ClassType() == &TBitmap::StaticClass()) return std::make_unique<TBitmap>();
  for (const TFileFormat& format : Registry())
    if (&format.GraphicClass.Info() == &graphic.ClassType()) return format.GraphicClass.Create();
  throw EInvalidGraphic(RtlText::SInvalidImage);
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (!graphic) {
    AdoptGraphic(nullptr);
    return;
  }
  if (graphic == FGraphic.get()) return;
  std::unique_ptr<TGraphic> copy = NewGraphicLike(*graphic);
  copy->CopyFrom(graphic);
  AdoptGraphic(std::move(copy));
}

void TPicture::AdoptGraphic(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = [this] { Changed(); };
  Changed();
}

TBitmap& TPicture::Bitmap() {
  if (!FGraphic || !FGraphic->Is<TBitmap>()) AdoptGraphic(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*FGraphic);
}

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::CopyFrom(const TPersistent* source) {
  if (!source) return SetGraphic(nullptr);
  if (auto* picture = dynamic_cast<const TPicture*>(source)) return SetGraphic(picture->Graphic());
  if (auto* graphic = dynamic_cast<const TGraphic*>(source)) return SetGraphic(graphic);
  TPersistent::CopyFrom(source);
}

void TPicture::CopyInto(TPersistent& dest) const {
  if (FGraphic && dest.Is<TGraphic>()) return dest.CopyFrom(FGraphic.get());
  TPersistent::CopyInto(dest);
}

namespace {

std::unique_ptr<TGraphic> NewGraphicFor(const std::string& fileName) {
  std::string extension = LowerAscii(ExtensionOf(fileName));
  TGraphicClass graphicClass = TPicture::FindGraphicClass(extension);
  if (!graphicClass) throw EInvalidGraphic(Format(RtlText::SUnknownExtension, {extension}));
  return graphicClass.Create();
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TGraphic> graphic = NewGraphicFor(fileName);
  graphic->LoadFromFile(fileName);
  AdoptGraphic(std::move(graphic));
}

bool TPicture::LoadFromFileOnto(const std::string& fileName, TBitmap& bitmap) {
  std::unique_ptr<TGraphic> graphic = NewGraphicFor(fileName);
  const bool drawn = graphic->LoadFromFileOnto(fileName, bitmap);
  AdoptGraphic(std::move(graphic));
  return drawn;
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
  std::string lower = LowerAscii(extension);
  if (!lower.empty() && lower.front() == '.') lower.erase(0, 1);
  Registry().push_back(TFileFormat{lower, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  auto& formats = Registry();
  formats.erase(std::remove_if(formats.begin(), formats.end(),
                               [&](const TFileFormat& f) { return f.GraphicClass == graphicClass; }),
                formats.end());
}

const std::vector<TFileFormat>& TPicture::FileFormats() { return Registry(); }

TGraphicClass TPicture::FindGraphicClass(const std::string& extension) {
  std::string lower = LowerAscii(extension);
  const auto& formats = Registry();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (it->Extension == lower) return it->GraphicClass;
  return {};
}
