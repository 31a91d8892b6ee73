#include "png/PngErrors.h"

const TClassInfo* const* PngErrorClasses(int& count) {
  static const TClassInfo* const classes[] = {
      &EPNGOutMemory::StaticClass(),          &EPngError::StaticClass(),
      &EPngUnexpectedEnd::StaticClass(),      &EPngInvalidCRC::StaticClass(),
      &EPngInvalidIHDR::StaticClass(),        &EPNGMissingMultipleIDAT::StaticClass(),
      &EPNGZLIBError::StaticClass(),          &EPNGInvalidPalette::StaticClass(),
      &EPNGInvalidFileHeader::StaticClass(),  &EPNGIHDRNotFirst::StaticClass(),
      &EPNGSizeExceeds::StaticClass(),        &EPNGUnknownCriticalChunk::StaticClass(),
      &EPNGUnknownCompression::StaticClass(), &EPNGUnknownInterlace::StaticClass(),
      &EPNGNoImageData::StaticClass(),        &EPNGHeaderNotPresent::StaticClass(),
      &EPNGInvalidNewSize::StaticClass(),
  };
  count = static_cast<int>(std::size(classes));
  return classes;
}
