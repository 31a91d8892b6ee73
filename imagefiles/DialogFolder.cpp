#include "imagefiles/DialogFolder.h"

#include "platform/base/FileSystem.h"

namespace {

std::string& LastFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string ImageDialogFolder() {
  if (!LastFolder().empty() && FolderExists(LastFolder())) return LastFolder();
  return PicturesFolder();
}

void RememberImageFolder(const std::string& fileName) { LastFolder() = FolderOf(fileName); }

std::string SuggestedImageName(std::time_t imageTime) {
  const std::tm local = LocalTime(imageTime);
  char text[64];
  std::strftime(text, sizeof text, "Ostrane %Y-%m-%d %H-%M-%S.png", &local);
  return text;
}
