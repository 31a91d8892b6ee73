#pragma once
// Messages of the clipboard, beside the platform's own table.

namespace RtlText {
inline constexpr const char* SNoClipboardImage = "Unsupported clipboard format";
inline constexpr const char* SClipboardOwnerSilent =
    "The program holding the clipboard did not deliver its data within 2 seconds; nothing was pasted";
inline constexpr const char* SClipboardOwnerRefused =
    "The program holding the clipboard did not hand over its data; nothing was pasted";
inline constexpr const char* SClipboardTooLarge = "The clipboard's data is too large to paste";
}  // namespace RtlText
