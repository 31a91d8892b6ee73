#pragma once
// Internal to platform/graphics: reading metafile headers and playing the
// records of a metafile into a device context. Every read is bounded by
// the record that holds it; records that do not fit are skipped.

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace MetafilePlayer {

enum class TKind { Wmf, PlaceableWmf, Emf };

struct TFrame {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TInfo {
  TKind Kind = TKind::Wmf;
  size_t FirstRecord = 0;  // offset of the first record to play
  int Width = 0;           // pixels at 96 per inch
  int Height = 0;
  // The part of the record coordinates that fills the destination: the
  // logical window of a WMF before its own window records, the reference
  // device's pixels of an EMF.
  TFrame Frame;
};

// EInvalidGraphic "Metafile is not valid" when the data is no metafile.
TInfo Inspect(const std::vector<uint8_t>& data);

// Plays the records with the frame mapped onto the rectangle.
void Play(const std::vector<uint8_t>& data, const TInfo& info, HDC dc, const RECT& rect);

}  // namespace MetafilePlayer
