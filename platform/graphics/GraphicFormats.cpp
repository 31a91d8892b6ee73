#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"

void RegisterPlatformGraphicFormats() {
  for (const TFileFormat& format : TPicture::FileFormats())
    if (format.GraphicClass == TGraphicClass::Of<TBitmap>()) return;  // registered already
  TPicture::RegisterFileFormat("wmf", "Metafiles", TGraphicClass::Of<TMetafile>());
  TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", TGraphicClass::Of<TMetafile>());
  TPicture::RegisterFileFormat("ico", "Icons", TGraphicClass::Of<TIcon>());
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TGraphicClass::Of<TBitmap>());
  TPicture::RegisterFileFormat("jpeg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>());
  TPicture::RegisterFileFormat("jpg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>());
}
