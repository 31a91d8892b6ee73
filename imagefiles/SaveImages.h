#pragma once
// The Save command (unit nbSaveImages, file half): asks for a file name and
// writes the view's image as BMP, PNG or JPEG by the name's extension; any
// other extension writes nothing.

#include <cstdint>
#include <string>

class TGraphic;
class TImage;
class TPicture;

// The filter of both file dialogs.
inline constexpr const char* ImageFileFilter =
    "All (*.png;*.jpeg;*.jpg;*.bmp)|*.png;*.jpeg;*.jpg;*.bmp|PNG Image File (*.png)|*.png|"
    "JPEG Image File (*.jpeg)|*.jpeg|JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* ImageFileDefaultExt = "aadummy";

void SaveImageFile(TImage& image, int32_t quality);
// The same on the view's picture.
void SavePictureFile(TPicture& picture, int32_t quality);
// What the command does with the name chosen: writes the picture in the
// format the extension picks, and nothing for any other extension.
void SavePictureAs(TPicture& picture, const std::string& fileName, int32_t quality);
// Whether the name's extension picks one of the formats above.
bool IsImageFileName(const std::string& fileName);
// Only for a ".png" name (any case); otherwise nothing.
void SaveGraphicAsPng(const TGraphic& graphic, const std::string& fileName);
// Only for a ".jpg" or ".jpeg" name (any case); the quality is clamped to 50..100.
void SaveGraphicAsJpeg(const TGraphic& graphic, const std::string& fileName, int32_t quality);
