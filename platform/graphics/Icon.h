#pragma once
// The icon graphic: an .ico file (its directory of BMP and PNG images); the
// largest, deepest image is the one shown, drawn with its transparency (AND
// mask or 32-bit alpha) over what the canvas holds.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Graphic.h"

class TIcon : public TGraphic {
  OSTRANE_CLASS(TIcon, TGraphic)
 public:
  TIcon();
  ~TIcon() override;

  // The graphic class that reads the PNG images inside icons (the PNG
  // codec's), set by the program at start-up; none unsets it.
  static void RegisterPngEntryReader(TGraphicClass reader);

  // From none (empties) or another icon; other sources through the framework.
  void CopyFrom(const TPersistent* source) override;
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override;
  bool IsEmpty() const override { return FWidth == 0 || FHeight == 0; }
  int ImageHeight() const override { return FHeight; }
  int ImageWidth() const override { return FWidth; }
  void SetImageHeight(int) override {}
  void SetImageWidth(int) override {}
  // EInvalidGraphic "Icon image is not valid" for anything but a sound icon.
  void ReadFromStream(TStream& stream) override;
  // The icon file as read.
  void WriteToStream(TStream& stream) override;

  // Pixel (x, y) of the image shown, top-down, as blue, green, red, alpha
  // (straight alpha) in a 32-bit value 0xAARRGGBB; for BMP images only.
  uint32_t PixelAt(int x, int y) const { return FPixels[static_cast<size_t>(y) * FWidth + x]; }
  bool HoldsPngImage() const { return FPngImage != nullptr; }

 private:
  void Clear();
  void ReadBmpImage(const uint8_t* data, size_t size);
  void ReadPngImage(const uint8_t* data, size_t size);
  void DrawPixels(TCanvas& canvas, const RECT& rect);

  std::vector<uint8_t> FData;
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint32_t> FPixels;
  std::unique_ptr<TGraphic> FPngImage;
};
