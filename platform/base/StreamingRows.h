#pragma once
// Row copies for blocks larger than the caches: stores that bypass them
// write at memory speed instead of reading every destination line first.
// Call FinishStreaming() after the last one, before the rows are read.

#include <cstddef>
#include <cstdint>

// Blocks from this size on are worth writing past the caches.
constexpr size_t kStreamingBytes = size_t{1} << 20;

// Copies n bytes.
void StreamCopy(uint8_t* to, const uint8_t* from, size_t n);
// Copies count 32-bit pixels, each ANDed with mask.
void StreamCopyMasked32(uint8_t* to, const uint8_t* from, size_t count, uint32_t mask);
// Orders the streamed stores before later ones.
void FinishStreaming();
