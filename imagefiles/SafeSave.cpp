#include "imagefiles/SafeSave.h"

#include <memory>

#include "imagefiles/TemporaryFile.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Graphic.h"

void SaveGraphicToFile(TGraphic& graphic, const std::string& fileName) {
  if (fileName.empty()) CannotCreateFile(fileName);
  TTemporaryFile file(ResolveLink(fileName), fileName);
  {
    std::unique_ptr<TFileStream> stream = file.Open();
    graphic.WriteToStream(*stream);
    stream->Flush();
  }
  file.Commit();
}
