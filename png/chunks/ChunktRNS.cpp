#include "png/chunks/ChunktRNS.h"

#include <algorithm>
#include <cstring>

#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"
#include "png/chunks/ChunkPLTE.h"

TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner, StaticClass()) { FAlphaValues.fill(255); }

void TChunktRNS::CopyFrom(const TChunk& source) {
  if (const auto* other = dynamic_cast<const TChunktRNS*>(&source)) {
    FAlphaValues = other->FAlphaValues;
    FBinaryTransparency = other->FBinaryTransparency;
  }
  TChunk::CopyFrom(source);
}

bool TChunktRNS::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  if (FPayloadSize > 256) RaisePngError<EPNGInvalidPalette>(PngText::SInvalidPalette);
  FAlphaValues.fill(255);
  std::memcpy(FAlphaValues.data(), FPayload.get(), FPayloadSize);
  switch (OwnerHeader().Header().ColorType) {
    case ctGrey:
    case ctRgb:
      FBinaryTransparency = true;
      break;
    case ctPalette:
      // All-or-nothing only when exactly one entry is not opaque.
      FBinaryTransparency = std::count_if(FAlphaValues.begin(), FAlphaValues.begin() + FPayloadSize,
                                          [](uint8_t a) { return a != 255; }) == 1;
      break;
    default:
      break;
  }
  return result;
}

bool TChunktRNS::WriteChunk(TStream& stream) {
  if (FPayloadSize <= 256) std::memcpy(FPayload.get(), FAlphaValues.data(), FPayloadSize);
  return WriteFrame(stream);
}

TColor TChunktRNS::KeyColor() const {
  const TChunkIHDR& header = OwnerHeader();
  switch (header.Header().ColorType) {
    case ctGrey: {
      const uint8_t red = header.BitmapInfo().bmiColors[FAlphaValues[1]].rgbRed;
      return static_cast<TColor>(RGB(red, red, red));
    }
    case ctRgb: {
      const TGammaTable& gamma = FPngObject->GammaTable();
      return static_cast<TColor>(RGB(gamma[FAlphaValues[1]], gamma[FAlphaValues[3]], gamma[FAlphaValues[5]]));
    }
    case ctPalette: {
      const auto* palette = FPngObject->Chunks().FirstOfClass<TChunkPLTE>();
      const int count = std::min<int32_t>(FPayloadSize, 256);
      const auto transparent = std::find(FAlphaValues.begin(), FAlphaValues.begin() + count, 0);
      if (!palette || transparent == FAlphaValues.begin() + count) return 0;
      // The palette entry has blue in its lowest byte; a colour value has red.
      const uint32_t entry = palette->PaletteEntry(static_cast<int>(transparent - FAlphaValues.begin()));
      return static_cast<TColor>(RGB((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF));
    }
    default:
      return 0;
  }
}

void TChunktRNS::SetKeyColor(TColor color) {
  const COLORREF rgb = static_cast<COLORREF>(color);
  FAlphaValues.fill(0);
  FBinaryTransparency = true;
  const TChunkIHDR& header = OwnerHeader();
  switch (header.Header().ColorType) {
    case ctGrey:
      SetPayloadSize(2);
      FAlphaValues[1] = GetRValue(rgb);
      break;
    case ctRgb:
      SetPayloadSize(6);
      FAlphaValues[1] = GetRValue(rgb);
      FAlphaValues[3] = GetGValue(rgb);
      FAlphaValues[5] = GetBValue(rgb);
      break;
    case ctPalette: {
      const int used = std::min<int>(static_cast<int>(header.BitmapInfo().bmiHeader.biClrUsed), 256);
      int k = 0;
      while (k < used) {
        const RGBQUAD& q = header.BitmapInfo().bmiColors[k];
        if (q.rgbRed == GetRValue(rgb) && q.rgbGreen == GetGValue(rgb) && q.rgbBlue == GetBValue(rgb)) break;
        ++k;
      }
      std::fill(FAlphaValues.begin(), FAlphaValues.begin() + k, 255);
      // A colour missing from a full table leaves every entry opaque.
      SetPayloadSize(std::min(k + 1, 256));
      break;
    }
    default:
      break;
  }
}
