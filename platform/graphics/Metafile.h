#pragma once
// The metafile graphic: a Windows metafile (.wmf, with or without the
// placeable header) or an enhanced metafile (.emf), played through the
// graphics layer whenever it is drawn: shapes, lines, fills, pens and
// brushes, text in the built-in face, embedded bitmaps; records it does not
// know are skipped.

#include <cstdint>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Graphic.h"

class TMetafile : public TGraphic {
  OSTRANE_CLASS(TMetafile, TGraphic)
 public:
  TMetafile();
  ~TMetafile() override;

  // From none (empties) or another metafile; other sources through the framework.
  void CopyFrom(const TPersistent* source) override;
  // Plays the records scaled to the rectangle.
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override;
  bool IsEmpty() const override { return FData.empty(); }
  // The picture's size in pixels at 96 per inch.
  int ImageHeight() const override { return FHeight; }
  int ImageWidth() const override { return FWidth; }
  void SetImageHeight(int height) override;
  void SetImageWidth(int width) override;
  // EInvalidGraphic "Metafile is not valid" unless the header is sound.
  void ReadFromStream(TStream& stream) override;
  // The file as read.
  void WriteToStream(TStream& stream) override;

  bool Enhanced() const { return FEnhanced; }

 private:
  std::vector<uint8_t> FData;
  bool FEnhanced = false;
  int FWidth = 0;
  int FHeight = 0;
};
