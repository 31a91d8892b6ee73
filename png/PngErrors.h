#pragma once
// The codec's exception family: seventeen siblings directly under the
// platform's Exception, each raised only through RaisePngError with a text
// of PngText (PngMessages.h).

#include <string>
#include <type_traits>

#include "platform/base/Exceptions.h"

OSTRANE_EXCEPTION(EPNGOutMemory, Exception)
OSTRANE_EXCEPTION(EPngError, Exception)
OSTRANE_EXCEPTION(EPngUnexpectedEnd, Exception)
OSTRANE_EXCEPTION(EPngInvalidCRC, Exception)
OSTRANE_EXCEPTION(EPngInvalidIHDR, Exception)
OSTRANE_EXCEPTION(EPNGMissingMultipleIDAT, Exception)
OSTRANE_EXCEPTION(EPNGZLIBError, Exception)
OSTRANE_EXCEPTION(EPNGInvalidPalette, Exception)
OSTRANE_EXCEPTION(EPNGInvalidFileHeader, Exception)
OSTRANE_EXCEPTION(EPNGIHDRNotFirst, Exception)
OSTRANE_EXCEPTION(EPNGSizeExceeds, Exception)
OSTRANE_EXCEPTION(EPNGUnknownCriticalChunk, Exception)
OSTRANE_EXCEPTION(EPNGUnknownCompression, Exception)
OSTRANE_EXCEPTION(EPNGUnknownInterlace, Exception)
OSTRANE_EXCEPTION(EPNGNoImageData, Exception)
OSTRANE_EXCEPTION(EPNGHeaderNotPresent, Exception)
OSTRANE_EXCEPTION(EPNGInvalidNewSize, Exception)

// Constructs the exception of class E with the message and raises it; every
// PNG error goes through here, e.g. RaisePngError<EPngInvalidCRC>(PngText::SInvalidCRC).
template <class E>
[[noreturn]] void RaisePngError(const std::string& message) {
  static_assert(std::is_base_of_v<Exception, E>);
  throw E(message);
}

// The run-time class information of all seventeen, in the order above
// (for tests and for callers that tell PNG errors apart from others).
const TClassInfo* const* PngErrorClasses(int& count);
