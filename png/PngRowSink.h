#pragma once
// A receiver of the rows a load decodes, in place of the image's own pixel
// buffer, so that a caller that only wants them drawn elsewhere never fills
// a full-size copy.

#include <cstdint>

class TPNGObject;

// Where one row is stored, in the layout of the header chunk's rows
// (chunks/ChunkIHDR.h): the pixel cells, and the row's alpha and low bytes
// where the image has them.
struct TPNGRowTarget {
  uint8_t* Pixels = nullptr;
  uint8_t* Alpha = nullptr;
  uint8_t* LowBytes = nullptr;
};

// The cells a sink takes its rows in.
enum class TPNGRowCells {
  rcRefused,  // none: the rows go into the image's own buffer
  rcImage,    // the image's own cell layout
  rcBgrx,     // 32-bit cells: blue, green, red, 0
};

class TPNGRowSink {
 public:
  virtual ~TPNGRowSink() = default;
  // Non-interlaced image data begins: the header, colour table and every
  // chunk before the data are read. canBgrx: the decoder can store these
  // rows as 32-bit cells.
  virtual TPNGRowCells Begin(const TPNGObject& image, bool canBgrx) = 0;
  // Rows come in order from the top, each once, then Stored. Rows the data
  // does not hold come as well, all zero, as they stay in the image.
  virtual TPNGRowTarget Row(int32_t y) = 0;
  virtual void Stored(int32_t y) = 0;
};
