#include "imagefiles/SafeSave.h"

#include <memory>

#include "imagefiles/TemporaryFile.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Graphic.h"

namespace {

std::unique_ptr<TFileStream> OpenTemporary(const TTemporaryFile& file, const std::string& shownName) {
  try {
    return std::make_unique<TFileStream>(file.Name(), fmOpenReadWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    CannotCreateFile(shownName);
  }
}

}  // namespace

void SaveGraphicToFile(TGraphic& graphic, const std::string& fileName) {
  if (fileName.empty()) CannotCreateFile(fileName);
  TTemporaryFile file(ResolveLink(fileName), fileName);
  {
    std::unique_ptr<TFileStream> stream = OpenTemporary(file, fileName);
    graphic.WriteToStream(*stream);
    stream->Flush();
  }
  file.Commit();
}
