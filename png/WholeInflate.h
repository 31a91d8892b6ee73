#pragma once
// Inflating a whole zlib stream in one call, for image data whose
// compressed bytes are all at hand and whose inflated size the header
// tells. It is several times faster than zlib's streaming inflate on
// screen images; zlib stays the reader of everything else.

#include <cstddef>
#include <cstdint>

// The largest inflated image data that a load inflates whole, by default:
// above it the compressed data and the filtered rows together would pass
// the memory the streaming reader needs by more than a screen's worth, so
// larger images are read as a stream.
inline constexpr uint64_t DefaultWholeInflateLimit = uint64_t{64} << 20;

// True when input holds a complete, intact zlib stream (checksum included)
// that inflates to exactly outputSize bytes, which are then in output.
// Anything else (damaged data, a stream that ends early or goes on past
// outputSize) is false, and the caller reads the data as a stream, which
// decides and names the fault as zlib does.
bool InflateExactly(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize);
