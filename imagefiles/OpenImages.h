#pragma once
// The Open command (unit nbSaveImages, file half): asks for an image file,
// loads it through the picture-format registry, draws it over a white
// bitmap of its size and shows that bitmap. Load failures it can explain
// get a message box; other reader failures are absorbed or passed on.

#include <string>

class TImage;
class TPicture;

void OpenImageFile(TImage& image);
// The same on the view's picture.
void OpenPictureFile(TPicture& picture);
// What the command does with the name chosen, with the same messages.
void OpenPictureFileNamed(TPicture& picture, const std::string& fileName);
// The application's message box with the error icon and an OK button.
void ShowErrorBox(const std::string& title, const std::string& text);
