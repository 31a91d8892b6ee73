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
}  // namespace RtlText
