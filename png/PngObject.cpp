#include "png/PngObject.h"

#include <cstring>
#include <numeric>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "png/ByteOrder.h"
#include "png/ChunkRegistry.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/chunks/Chunk.h"
#include "png/chunks/ChunkIDAT.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

// PNG standard, 5.2: the signature.
constexpr uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t SlotStep = 10;

// On every way out of a load the list holds exactly the chunks created so
// far, in file order.
class TTrimOnExit {
 public:
  explicit TTrimOnExit(TPNGList& list) : FList(list) {}
  ~TTrimOnExit() { FList.SetSlotCount(Count); }
  TTrimOnExit(const TTrimOnExit&) = delete;
  TTrimOnExit& operator=(const TTrimOnExit&) = delete;
  uint32_t Count = 0;

 private:
  TPNGList& FList;
};

// Reads exactly count bytes; false when the stream ends before.
bool ReadExactly(TStream& stream, uint8_t* buffer, int64_t count) { return stream.Read(buffer, count) == count; }

}  // namespace

TPNGObject::TPNGObject() : FImageCanvas(std::make_unique<TCanvas>()), FChunks(std::make_unique<TPNGList>(this)) {}

TPNGObject::~TPNGObject() { ClearChunks(); }

void TPNGObject::ResetGammaTables() {
  std::iota(FGammaTable.begin(), FGammaTable.end(), 0);
  std::iota(FInverseGammaTable.begin(), FInverseGammaTable.end(), 0);
}

void TPNGObject::ClearChunks() {
  ResetGammaTables();
  for (uint32_t i = 0; i < FChunks->SlotCount(); ++i) delete FChunks->ChunkAt(i);
  FChunks->SetSlotCount(0);
}

bool TPNGObject::HasHeader() const {
  const TChunk* first = FChunks->ChunkAt(0);
  return first && first->Is<TChunkIHDR>();
}

TChunkIHDR& TPNGObject::HeaderChunk() const {
  if (!HasHeader()) RaisePngError<EPNGHeaderNotPresent>(PngText::SHeaderNotPresent);
  return static_cast<TChunkIHDR&>(*FChunks->ChunkAt(0));
}

TRowGeometry TPNGObject::RowGeometry() const {
  if (!HasHeader()) return {};
  const TIHDRHeader& h = HeaderChunk().Header();
  return {PngRowBytes(h.Width, h.ColorType, h.BitDepth), PngPixelStride(h.ColorType, h.BitDepth)};
}

void TPNGObject::InstallPalette(HPALETTE palette, bool refreshColorTable) {
  TChunkIHDR& header = HeaderChunk();
  if (!header.UsesPalette()) return;
  if (refreshColorTable) header.CopyPaletteToColorTable(palette);
  header.TakePalette(palette);
}

bool TPNGObject::IsEmpty() const { return FChunks->SlotCount() == 0; }

int TPNGObject::ImageWidth() const { return HasHeader() ? static_cast<int>(HeaderChunk().Header().Width) : 0; }

int TPNGObject::ImageHeight() const { return HasHeader() ? static_cast<int>(HeaderChunk().Header().Height) : 0; }

void TPNGObject::SetImageWidth(int width) { ResizeImage(width, ImageHeight()); }

void TPNGObject::SetImageHeight(int height) { ResizeImage(ImageWidth(), height); }

HPALETTE TPNGObject::CurrentPalette() const { return HeaderChunk().PaletteHandle(); }

void TPNGObject::AdoptPalette(HPALETTE palette) { InstallPalette(palette, true); }

bool TPNGObject::IsTransparent() const { return TransparencyKind() != TPNGTransparency::trNone; }

bool TPNGObject::CoversItsRectangle() const {
  return HasHeader() && HeaderChunk().HasBuffer() && TransparencyKind() == TPNGTransparency::trNone;
}

void TPNGObject::ReadFromStream(TStream& stream) {
  ClearChunks();
  uint8_t signature[8];
  if (!ReadExactly(stream, signature, 8) || std::memcmp(signature, PngSignature, 8) != 0)
    RaisePngError<EPNGInvalidFileHeader>(PngText::SInvalidFileHeader);
  ReadChunks(stream);
}

void TPNGObject::ReadChunks(TStream& stream) {
  TTrimOnExit created(*FChunks);
  FChunks->SetSlotCount(SlotStep);
  uint32_t counter = 0;
  bool hasImageData = false;
  TChunkName type{};
  do {
    ++counter;
    if (FChunks->SlotCount() < counter) FChunks->SetSlotCount(FChunks->SlotCount() + SlotStep);
    uint8_t frame[8];
    if (!ReadExactly(stream, frame, 8)) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
    const uint32_t length = LoadBigEndian32(frame);
    std::memcpy(type.data(), frame + 4, 4);
    const std::string_view name = ChunkNameText(type);
    if (counter == 1 && name != "IHDR") RaisePngError<EPNGIHDRNotFirst>(PngText::SIHDRNotFirst);
    // Chromaticities are not kept; image data after the first run was
    // decoded with it (the run's reader consumed the chunks that belong).
    if (name == "cHRM" || (hasImageData && name == "IDAT")) {
      --counter;
      stream.Seek(int64_t{length} + 4, TSeekOrigin::soCurrent);
      continue;
    }
    // Lengths of 2^31 and more lie outside the format: refused before a
    // chunk is created for them.
    if (length > 0x7FFFFFFFu) RaisePngError<EPngUnexpectedEnd>(PngText::SUnexpectedEnd);
    if (name == "IDAT") hasImageData = true;
    TChunk* chunk = NewChunkForType(this, type).release();
    FChunks->SetItemAt(counter - 1, chunk);
    created.Count = counter;
    // An unknown chunk whose type starts upper case is critical (PNG
    // standard, 5.4): the image cannot be shown without understanding it.
    if (&chunk->ClassType() == &TChunk::StaticClass() && (type[0] & 0x20) == 0 && type[0] != 0)
      RaisePngError<EPNGUnknownCriticalChunk>(PngText::SUnknownCriticalChunk);
    if (!chunk->ReadChunk(stream, type, static_cast<int32_t>(length))) break;
  } while (ChunkNameText(type) != "IEND");
  if (!hasImageData) RaisePngError<EPNGNoImageData>(PngText::SNoImageData);
}

void TPNGObject::WriteToStream(TStream& stream) {
  // An image the encoder must refuse is refused before the signature, so a
  // failed save writes nothing at all.
  for (uint32_t i = 0; i < FChunks->SlotCount(); ++i)
    if (auto* imageData = dynamic_cast<TChunkIDAT*>(FChunks->ChunkAt(i))) imageData->CheckWritable();
  // A short write (a full disk) must not pass for a saved file.
  stream.WriteBuffer(PngSignature, 8);
  for (uint32_t i = 0; i < FChunks->SlotCount(); ++i)
    if (TChunk* chunk = FChunks->ChunkAt(i)) chunk->WriteChunk(stream);
}
