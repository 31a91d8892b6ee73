#pragma once
// The codec's message texts, all in one table. Spelling is the product's
// own and must stay as it is: users and tests match these texts.

namespace PngText {
inline constexpr const char* SOutMemory =
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.";
inline constexpr const char* SChunksNotCompatible = "The chunks must be compatible to be assigned.";
inline constexpr const char* SNoSuchPaletteEntry = "There is no such palette entry.";
inline constexpr const char* SUnexpectedEnd =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
inline constexpr const char* SInvalidCRC =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
inline constexpr const char* SInvalidIHDR =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might "
    "be corrupted";
inline constexpr const char* SMissingMultipleIDAT =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// Followed by the zlib result text (ZlibErrorText).
inline constexpr const char* SZlibError =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr const char* SInvalidPalette = "The \"Portable Network Graphics\" image contains an invalid palette.";
inline constexpr const char* SInvalidFileHeader =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header. "
    "This file may be corruped, try obtaining it again.";
inline constexpr const char* SIHDRNotFirst =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    "first)";
inline constexpr const char* SSizeExceeds =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
inline constexpr const char* SUnknownCriticalChunk =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
inline constexpr const char* SUnknownCompression =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
inline constexpr const char* SUnknownInterlace =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr const char* SNoImageData = "This \"Portable Network Graphics\" image contains no data.";
inline constexpr const char* SHeaderNotPresent =
    "This operation is not valid because the current image contains no valid header.";
inline constexpr const char* SInvalidNewSize = "The new size provided for image resizing is invalid.";
}  // namespace PngText
