#pragma once
// CRC-32 of the PNG standard (5.5; ISO 3309 / ITU-T V.42): reflected
// polynomial 0xEDB88320, register preset to all ones, result complemented.

#include <cstddef>
#include <cstdint>

// The 256-entry table, built by the first UpdateCrc32 after start-up.
const uint32_t* Crc32Table();
// Forgets the table so that the next UpdateCrc32 builds it again.
void ClearCrc32TableFlag();

// Runs count bytes through the register and returns it (not complemented).
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count);

// The complete CRC of a chunk: over its four type bytes, then its data.
uint32_t ChunkCrc(const uint8_t type[4], const uint8_t* data, size_t count);
