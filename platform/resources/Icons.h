#pragma once
// Icons of a module's resources: the icon group (RT_GROUP_ICON) names its
// images by size and colour depth, each image (RT_ICON) is a 32-bit
// device-independent bitmap with its mask or a PNG stream. LoadImageA picks
// one image of a group and returns a handle to its pixels; the holder of the
// handle releases it with DestroyIcon.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/resources/ResourceFile.h"

using HICON = TGdiHandle<struct THIconTag>;

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0;

// The pixels of an icon: top-down rows of blue, green, red and alpha
// (not premultiplied), 4 * Width bytes each.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Bgra;
};

// The image of the named icon group whose size is closest to cx x cy (an
// exact match first, then the nearest larger, then the nearest smaller),
// as an icon handle's value; 0 when the module, the group or a usable image
// is missing or type is not IMAGE_ICON. A size of 0 stands for 32.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);

// A handle for pixels held elsewhere (an icon file read by a graphic).
HICON CreateIconFromImage(TIconImage image);
BOOL DestroyIcon(HICON icon);
// The pixels of a live icon, valid until it is destroyed; none otherwise.
const TIconImage* GetIconImage(HICON icon);
// The icon as the bytes of an .ico file holding its one image (32-bit DIB
// with alpha), for graphics that read icon files; empty for no live icon.
std::vector<uint8_t> IconFileBytes(HICON icon);
// Number of live icon handles, for leak checks in tests.
int IconLiveCount();

// One icon image's resource data (32-bit DIB with mask, or PNG) decoded;
// none when it is malformed or of another depth, and for a PNG image while
// no PNG reader is registered.
std::optional<TIconImage> DecodeIconImage(std::span<const uint8_t> data);

// The PNG codec sits above this layer: the program registers its reader of
// PNG icon images at start-up and registers none (nullptr) at the end.
using TPngIconReader = std::optional<TIconImage> (*)(std::span<const uint8_t> data);
void RegisterPngIconReader(TPngIconReader reader);
