#pragma once
// Writing a graphic so that the file is replaced only once the whole image
// is written: the data goes to a temporary file beside the target, which is
// renamed over it at the end. A failure leaves an existing file as it was
// and removes the temporary one; the errors name the user's file.

#include <string>

class TGraphic;

// EFCreateError "Cannot create file %s" (the given name) when the file
// cannot be created or replaced, EWriteError "Stream write error" when
// writing fails, and whatever the graphic's WriteToStream raises.
void SaveGraphicToFile(TGraphic& graphic, const std::string& fileName);
