#pragma once
// The Open command (unit nbSaveImages, file half): asks for an image file,
// loads it through the picture-format registry, draws it over a white
// bitmap of its size and shows that bitmap. Every load failure gets a
// message box with the file name, and the view keeps its image; a file cut
// short that the reader decodes in part is shown, with a box saying so.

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
