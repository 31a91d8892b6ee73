#pragma once
/* Internal to platform/graphics: the libjpeg calls of the JPEG graphic,
   compiled as C. libjpeg reports errors by leaving its error exit; the
   setjmp that catches it lives in these C functions, whose frames own
   nothing that needs a destructor, so no C++ frame is ever jumped over.
   Each function returns 0 or the library's message code of the error exit;
   warnings are ignored. Pixels are blue, green, red, rows top to bottom. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OstraneJpegHeader {
  int Width;
  int Height;
  int Components;
  /* The fewest bytes that can hold the coded image: Huffman coding spends
     at least one bit on each block of the first component (its DC value is
     coded before anything else of it). 0 for arithmetic coding, which can
     spend less. */
  size_t MinDataBytes;
} OstraneJpegHeader;

/* Reads the markers up to the first scan (an image is required). */
int OstraneJpegReadHeader(const unsigned char* data, size_t size, long maxMemory, OstraneJpegHeader* header);

/* Decodes the whole image into height rows of width pixels of pixelBytes
   each (3: blue, green, red; 4: blue, green, red, unused); the image must
   have the given size. Rows that the data no longer reaches (damage
   the library only warns about) are filled by the library as it sees fit;
   rows it does not give at all are white. lostData becomes 1 when the data
   ended early or was damaged so that part of the image is missing or
   guessed, else 0. */
int OstraneJpegDecode(const unsigned char* data, size_t size, long maxMemory, int smoothing, unsigned char* const* rows,
                      int width, int height, int pixelBytes, int* lostData);

typedef struct OstraneJpegOutput {
  unsigned char* Data; /* malloc'ed; the caller frees it */
  size_t Size;
} OstraneJpegOutput;

/* Encodes height rows of width pixels of pixelBytes each (3 or 4, blue
   first) as RGB input: the RGB input colour space, the
   library's defaults, the quality with force-baseline, and from quality 90
   on every component at full resolution (4:4:4). On failure nothing
   is left allocated. */
int OstraneJpegEncode(const unsigned char* const* rows, int width, int height, int pixelBytes, int quality,
                      int grayscale, int progressive, OstraneJpegOutput* output);

#ifdef __cplusplus
}
#endif
