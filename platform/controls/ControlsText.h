#pragma once
// Messages of the component layer, beside the platform's own table.

namespace RtlText {
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SErrorReading = "Error reading %s.%s: %s";
inline constexpr const char* SMethodNotFound = "Method %s not found";
inline constexpr const char* SComponentNotFound = "Component %s not found";
inline constexpr const char* SResNotFound = "Resource %s not found";
inline constexpr const char* SParseError = "%s on line %d";
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SNoClipboardImage = "Unsupported clipboard format";
inline constexpr const char* SClipboardOwnerSilent =
    "The program holding the clipboard did not deliver its data within 2 seconds; nothing was pasted";
inline constexpr const char* SClipboardOwnerRefused =
    "The program holding the clipboard did not hand over its data; nothing was pasted";
inline constexpr const char* SClipboardTooLarge = "The clipboard's data is too large to paste";
}  // namespace RtlText
