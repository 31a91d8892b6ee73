#pragma once
// The JPEG graphic: JPEG file data and the bitmap it decodes to, coded by
// libjpeg. Loading keeps the file's bytes and reads only the header; the
// pixels are decoded when the image is first drawn or copied into a bitmap.
// Saving encodes the bitmap (at CompressionQuality, baseline, full-resolution
// colours from quality 90 on) when there is no file data yet.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Graphic.h"

class TBitmap;

// Every error exit of libjpeg, as "JPEG error #%d" (see JpegErrorNumber).
OSTRANE_EXCEPTION(EJPEG, EInvalidGraphic)

// The number reported for a libjpeg message code: the start-of-image check
// is 52 and the error the library numbers 52 takes that check's number, so
// no other error carries 52.
int JpegErrorNumber(int libraryCode);

class TJPEGImage : public TGraphic {
  OSTRANE_CLASS(TJPEGImage, TGraphic)
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // From none (empties), another JPEG image or a bitmap (a copy of it is
  // kept); other graphics through the framework.
  void CopyFrom(const TPersistent* source) override;
  // Into a bitmap (decoded); other targets through the framework.
  void CopyInto(TPersistent& dest) const override;
  void DrawOnCanvas(TCanvas& canvas, const RECT& rect) override;
  bool IsEmpty() const override;
  bool CoversItsRectangle() const override;
  // Once decoded: the data ended early or was damaged where the library
  // could only warn, so part of the image is missing or guessed.
  bool Incomplete() const override { return FIncomplete; }
  int ImageHeight() const override { return FHeight; }
  int ImageWidth() const override { return FWidth; }
  // The size follows the image; setting it does nothing.
  void SetImageHeight(int) override {}
  void SetImageWidth(int) override {}
  // The rest of the stream is the file; its header must be sound.
  void ReadFromStream(TStream& stream) override;
  // The file data in one write, encoded first when needed.
  void WriteToStream(TStream& stream) override;

  // 1 to 100 (values outside are clamped); 90 when not set.
  int CompressionQuality() const { return FCompressionQuality; }
  void SetCompressionQuality(int quality);
  bool Grayscale() const { return FGrayscale; }
  void SetGrayscale(bool value) { FGrayscale = value; }
  bool ProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool value) { FProgressiveEncoding = value; }
  bool Smoothing() const { return FSmoothing; }
  void SetSmoothing(bool value) { FSmoothing = value; }

  // Decodes the file data into the bitmap when that has not happened yet.
  void DIBNeeded() const;
  // Encodes the bitmap when there is no file data.
  void JPEGNeeded();
  // The decoded image (24 bits per pixel once decoded).
  TBitmap& Bitmap() const;
  const std::vector<uint8_t>& Data() const { return FData; }

  // libjpeg's working-memory limit.
  static long MaxLibraryMemory();

 private:
  void Clear();

  std::vector<uint8_t> FData;
  mutable std::unique_ptr<TBitmap> FBitmap;
  mutable bool FDecoded = false;
  mutable bool FIncomplete = false;
  int FWidth = 0;
  int FHeight = 0;
  int FCompressionQuality = 90;
  bool FGrayscale = false;
  bool FProgressiveEncoding = false;
  bool FSmoothing = true;
};
