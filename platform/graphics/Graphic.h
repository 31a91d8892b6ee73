#pragma once
// The abstract graphic of the picture framework and its class references.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/ClassInfo.h"
#include "platform/gdi/Gdi.h"

class TBitmap;
class TCanvas;
class TStream;

// Something that can be copied into another object of the framework.
class TPersistent : public TObject {
  OSTRANE_CLASS(TPersistent, TObject)
 public:
  // Copy the source into this object; the base hands over to the source's
  // CopyInto and fails with EConvertError when neither side knows the other.
  virtual void CopyFrom(const TPersistent* source);
  // Copy this object into dest; the base fails with EConvertError
  // "Cannot assign a <this class> to a <dest class>".
  virtual void CopyInto(TPersistent& dest) const;
};

// Clipboard data in the platform's terms: a format number and a handle.
// For CF_BITMAP the handle is an HBITMAP value, owned by the receiver.
using TClipboardFormat = uint16_t;
inline constexpr TClipboardFormat CF_BITMAP = 2;
inline constexpr TClipboardFormat CF_DIB = 8;
inline constexpr TClipboardFormat CF_PALETTE = 9;
using THandle = uint32_t;

class TGraphic : public TPersistent {
  OSTRANE_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  // Virtual operations in the slot order of the framework.
  // Into a TBitmap: sizes it to this graphic, fills it white and draws this
  // graphic over it; into anything else: the EConvertError of TPersistent.
  void CopyInto(TPersistent& dest) const override;
  void CopyFrom(const TPersistent* source) override;
  // Marks the graphic modified and calls OnChange.
  virtual void Changed();
  virtual void DrawOnCanvas(TCanvas& canvas, const RECT& rect) = 0;
  virtual bool Equals(TGraphic& other);
  virtual bool IsEmpty() const = 0;
  virtual int ImageHeight() const = 0;
  virtual HPALETTE CurrentPalette() const { return HPALETTE{}; }
  virtual bool IsTransparent() const { return FTransparent; }
  virtual int ImageWidth() const = 0;
  virtual void ReadData(TStream& stream) { ReadFromStream(stream); }
  virtual void SetImageHeight(int height) = 0;
  virtual void AdoptPalette(HPALETTE) {}
  virtual void SetTransparent(bool value);
  virtual void SetImageWidth(int width) = 0;
  virtual void WriteData(TStream& stream) { WriteToStream(stream); }
  // Whether drawing it at its own size sets every pixel of that rectangle,
  // whatever was there (so a fill beforehand would not show); false where
  // unsure.
  virtual bool CoversItsRectangle() const { return false; }
  // Whether the last read (or the decoding it deferred) stopped short of the
  // whole image: the file ended early or was damaged where the reader goes
  // on, so what it shows is the part that could be read.
  virtual bool Incomplete() const { return false; }
  // Opens the file for reading (others may read, none may write) and reads it.
  virtual void LoadFromFile(const std::string& fileName);
  // LoadFromFile, drawing the image on the way onto bitmap, sized to it and
  // white beneath (what opening a file shows), where the graphic can do
  // that without holding its pixels; false when it only loaded itself. A
  // load that fails may leave the bitmap sized and partly drawn.
  virtual bool LoadFromFileOnto(const std::string& fileName, TBitmap& bitmap);
  // Creates the file and writes the graphic into it.
  virtual void SaveToFile(const std::string& fileName);
  virtual void ReadFromStream(TStream& stream) = 0;
  virtual void WriteToStream(TStream& stream) = 0;
  virtual void ReadClipboardData(TClipboardFormat format, THandle data, HPALETTE palette);
  virtual void WriteClipboardData(TClipboardFormat& format, THandle& data, HPALETTE& palette);

  // Properties.
  int Width() const { return ImageWidth(); }
  int Height() const { return ImageHeight(); }
  void SetWidth(int width) { SetImageWidth(width); }
  void SetHeight(int height) { SetImageHeight(height); }
  bool Empty() const { return IsEmpty(); }
  bool Transparent() const { return IsTransparent(); }
  HPALETTE Palette() const { return CurrentPalette(); }
  void SetPalette(HPALETTE palette) { AdoptPalette(palette); }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

  // Called by Changed; a picture hooks the graphic it holds. Not copied.
  std::function<void()> OnChange;

 protected:
  bool FTransparent = false;
  bool FModified = false;
};

// "class of TGraphic": constructs a graphic with no arguments.
using TGraphicClass = TClassRef<TGraphic>;
