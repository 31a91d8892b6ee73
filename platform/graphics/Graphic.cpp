#include "platform/graphics/Graphic.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

// ---- TPersistent

void TPersistent::CopyFrom(const TPersistent* source) {
  if (!source) throw EConvertError(Format(RtlText::SAssignError, {"nil", ClassName()}));
  source->CopyInto(*this);
}

void TPersistent::CopyInto(TPersistent& dest) const {
  throw EConvertError(Format(RtlText::SAssignError, {ClassName(), dest.ClassName()}));
}

// ---- TGraphic

void TGraphic::CopyInto(TPersistent& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return TPersistent::CopyInto(dest);
  // Drawing needs the graphic's own (non-const) draw operation; drawing does
  // not change what the graphic holds.
  auto& self = const_cast<TGraphic&>(*this);
  bitmap->SetSize(0, 0);
  bitmap->SetSize(ImageWidth(), ImageHeight());
  if (!bitmap->Empty()) bitmap->Canvas().Draw(0, 0, self);
}

void TGraphic::CopyFrom(const TPersistent* source) { TPersistent::CopyFrom(source); }

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange();
}

bool TGraphic::Equals(TGraphic& other) {
  if (&other == this) return true;
  if (&other.ClassType() != &ClassType()) return false;
  if (IsEmpty() || other.IsEmpty()) return IsEmpty() == other.IsEmpty();
  TMemoryStream mine, theirs;
  WriteToStream(mine);
  other.WriteToStream(theirs);
  return mine.Bytes() == theirs.Bytes();
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(stream);
}

bool TGraphic::LoadFromFileOnto(const std::string& fileName, TBitmap&) {
  LoadFromFile(fileName);
  return false;
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TFileStream stream(fileName, fmCreate);
  WriteToStream(stream);
}

void TGraphic::ReadClipboardData(TClipboardFormat, THandle, HPALETTE) {
  throw EInvalidGraphic(RtlText::SUnknownClipboardFormat);
}

void TGraphic::WriteClipboardData(TClipboardFormat&, THandle&, HPALETTE&) {
  throw EInvalidGraphic(RtlText::SUnknownClipboardFormat);
}
