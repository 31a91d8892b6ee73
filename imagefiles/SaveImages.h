#pragma once
// The Save command (unit nbSaveImages, file half): asks for a file name and
// writes the view's image as BMP, PNG or JPEG by the name's extension. A
// name whose extension is none of those gets the chosen filter's appended,
// so a save never ends with nothing written; an existing file is replaced
// only once the user said so.

#include <cstdint>
#include <ctime>
#include <string>

class TGraphic;
class TImage;
class TPicture;

// The filter of both file dialogs.
inline constexpr const char* ImageFileFilter =
    "All (*.png;*.jpeg;*.jpg;*.bmp)|*.png;*.jpeg;*.jpg;*.bmp|PNG Image File (*.png)|*.png|"
    "JPEG Image File (*.jpeg)|*.jpeg|JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* ImageFileDefaultExt = "aadummy";

// The dialog starts in the folder last used, suggesting a name of the
// image's time (when it was captured, pasted or opened).
void SaveImageFile(TImage& image, int32_t quality, std::time_t imageTime = std::time(nullptr));
// The same on the view's picture.
void SavePictureFile(TPicture& picture, int32_t quality, std::time_t imageTime = std::time(nullptr));
// The name a save writes: the chosen one when its extension picks a format,
// else with "." and the extension (without dot) appended, the dots the name
// ends in dropped first ("report.v2" gives "report.v2.png", "shot." gives
// "shot.png").
std::string ImageFileNameFor(const std::string& fileName, const std::string& extension);
// What the command does with the name: writes the picture in the format
// the extension picks, and nothing for any other extension (the command
// line's -o, which replaces an existing file without a question).
void SavePictureAs(TPicture& picture, const std::string& fileName, int32_t quality);
// Whether the name's extension picks one of the formats above.
bool IsImageFileName(const std::string& fileName);
// Only for a ".png" name (any case); otherwise nothing.
void SaveGraphicAsPng(const TGraphic& graphic, const std::string& fileName);
// Only for a ".jpg" or ".jpeg" name (any case); the quality is clamped to 50..100.
void SaveGraphicAsJpeg(const TGraphic& graphic, const std::string& fileName, int32_t quality);
