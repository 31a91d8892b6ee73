#pragma once
// Writing a graphic so that the file is replaced only once the whole image
// is written: the data goes to a file without a name in the target's folder,
// which is named and renamed over the target at the end (a named temporary
// file beside the target where the file system has no unnamed files). A
// failure, or a kill, leaves an existing file as it was and no temporary
// file; the errors name the user's file.

#include <string>

class TGraphic;

// EFCreateError "Cannot create file %s" (the given name) when the file
// cannot be created or replaced, EWriteError "Stream write error" when
// writing fails, and whatever the graphic's WriteToStream raises.
void SaveGraphicToFile(TGraphic& graphic, const std::string& fileName);
