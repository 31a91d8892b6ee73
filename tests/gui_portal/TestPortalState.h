#pragma once
// The tests' side of the test portal backend: how it is to answer, what it
// was asked, what it left behind, and the pictures it hands out.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/gui_portal/PortalPicture.h"
#include "tests/gui_support/TestImage.h"

namespace PortalPicture {

inline GuiTest::TTestImage Image(bool interactive) {
  const TSize size = SizeOf(interactive);
  GuiTest::TTestImage image(size.Width, size.Height);
  for (int y = 0; y < size.Height; ++y)
    for (int x = 0; x < size.Width; ++x) image.At(x, y) = Pixel(interactive, x, y);
  return image;
}

}  // namespace PortalPicture

// The backend's folder (OSTRANE_TEST_PORTAL_STATE of tests/gui/with-portal.sh).
class TTestPortalState {
 public:
  // False outside the harness.
  bool Found() const { return !FFolder.empty(); }
  // Forgets what was asked; the backend hands out pictures again.
  void Reset() {
    std::filesystem::remove(FFolder / "requests");
    Answer("picture");
  }
  // picture, cancel, other, silent, damaged, missing or old.
  void Answer(const std::string& mode) { std::ofstream(FFolder / "mode") << mode << "\n"; }
  // One line a request ("interactive=1 modal=1"), "closed" for each closed.
  std::string Requests() const {
    std::ifstream file(FFolder / "requests");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  const std::filesystem::path& Folder() const { return FFolder; }
  // The pictures the backend wrote that are still there.
  std::vector<std::string> LeftFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder))
      if (entry.path().extension() == ".png") files.push_back(entry.path().filename().string());
    return files;
  }

 private:
  static std::filesystem::path FolderOfHarness() {
    const char* folder = std::getenv("OSTRANE_TEST_PORTAL_STATE");
    return folder ? folder : "";
  }
  std::filesystem::path FFolder = FolderOfHarness();
};
