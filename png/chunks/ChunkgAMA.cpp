#include "png/chunks/ChunkgAMA.h"

#include <cmath>

#include "png/ByteOrder.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"

namespace {

uint32_t ValueOf(const uint8_t* payload, int32_t size) { return size == 4 ? LoadBigEndian32(payload) : 1; }

}  // namespace

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner, StaticClass()) { SetGammaValue(1); }

uint32_t TChunkgAMA::GammaValue() {
  if (FPayloadSize != 4) SetGammaValue(1);
  return ValueOf(FPayload.get(), FPayloadSize);
}

void TChunkgAMA::SetGammaValue(uint32_t value) {
  if (FPayloadSize != 4) SetPayloadSize(4);
  StoreBigEndian32(FPayload.get(), value);
}

double TChunkgAMA::GammaPower(double base, double exponent) {
  if (exponent == 0.0) return 1.0;
  if (base == 0.0) return 0.0;
  return std::exp(exponent * std::log(base));
}

bool TChunkgAMA::ReadChunk(TStream& stream, const TChunkName& chunkType, int32_t length) {
  const bool result = TChunk::ReadChunk(stream, chunkType, length);
  const uint32_t value = GammaValue();
  if (value == 0 || !FPngObject) return result;
  TGammaTable& gamma = FPngObject->GammaTable();
  TGammaTable& inverse = FPngObject->InverseGammaTable();
  const double exponent = 1.0 / (value / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    // Nearest integer, halves to even (the default rounding mode).
    const double g = std::nearbyint(GammaPower(i / 255.0, exponent) * 255.0);
    const int entry = g < 0 ? 0 : g > 255 ? 255 : static_cast<int>(g);
    gamma[i] = static_cast<uint8_t>(entry);
    inverse[entry] = static_cast<uint8_t>(i);
  }
  return result;
}

void TChunkgAMA::CopyFrom(const TChunk& source) {
  const auto* other = dynamic_cast<const TChunkgAMA*>(&source);
  if (!other) RaisePngError<EPngError>(PngText::SChunksNotCompatible);
  SetGammaValue(ValueOf(other->FPayload.get(), other->FPayloadSize));
}
