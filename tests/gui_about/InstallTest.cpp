// The installed program: `cmake --install` into a fresh prefix gives the
// stripped executable with its version information, a desktop entry that
// desktop-file-validate accepts without a hint, and theme icons that libpng
// (an independent reader) decodes to exactly the drawn images, beside the
// scalable one.

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "about/nbFileVersionInfo.h"
#include "platform/resources/ElfSections.h"
#include "tools/resgen/IconArt.h"
#include "tests/resources/ResourceTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
  int Status = -1;
  std::string Output;
};

TRun RunShell(const std::string& command) {
  TRun result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) result.Output.append(buffer, got);
  result.Status = pclose(pipe);
  return result;
}

std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  return keys;
}

// RGBA rows through libpng's simplified reader; empty when it refuses the file.
std::vector<uint8_t> ReadRgba(const fs::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GPrefix = new resources_test::TTempDir;
    GPrefixPath = fs::path(GPrefix->Path()) / "prefix";
    GInstall = RunShell(std::string("'") + OSTRANE_CMAKE + "' --install '" + OSTRANE_BUILD_DIR + "' --prefix '" +
                        GPrefixPath.string() + "'");
  }
  static void TearDownTestSuite() { delete GPrefix; }

  static inline resources_test::TTempDir* GPrefix = nullptr;
  static inline fs::path GPrefixPath;
  static inline TRun GInstall;
};

TEST_F(InstallTest, StrippedExecutableWithItsVersionInformation) {
  ASSERT_EQ(GInstall.Status, 0) << GInstall.Output;
  const fs::path exe = GPrefixPath / "bin" / "ostrane";
  ASSERT_TRUE(fs::exists(exe));
  EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
  for (const char* section : {".symtab", ".debug_info", ".debug_line"}) {
    SCOPED_TRACE(section);
    EXPECT_FALSE(ReadElfSection(exe.string(), section));
    EXPECT_TRUE(ReadElfSection(OSTRANE_BUILT_EXE, section)) << "the build's own copy keeps it";
  }
  const Tnb_File_Version_Info info(exe.string());
  EXPECT_EQ(info.ProductName(), "Ostrane");
  EXPECT_EQ(info.FileVersion(), "1.0.1.2");
  EXPECT_EQ(info.FileDescription(), "Captures and saves screen images");
  EXPECT_EQ(info.ProductVersion(), "1.0.0.0");
  EXPECT_EQ(info.LegalCopyright(), "Ostrane developers");
}

TEST_F(InstallTest, DesktopEntryIsValid) {
  ASSERT_EQ(GInstall.Status, 0) << GInstall.Output;
  const fs::path entry = GPrefixPath / "share" / "applications" / "ostrane.desktop";
  ASSERT_TRUE(fs::exists(entry));
  const TRun validate = RunShell("desktop-file-validate '" + entry.string() + "'");
  EXPECT_EQ(validate.Status, 0) << validate.Output;
  EXPECT_EQ(validate.Output, "") << "no error, warning or hint";
  auto keys = DesktopEntry(entry);
  EXPECT_EQ(keys["Name"], "Ostrane");
  EXPECT_EQ(keys["Comment"], "Captures and saves screen images");
  EXPECT_EQ(keys["Categories"], "Graphics;2DGraphics;RasterGraphics;Viewer;");
  // "Open with" of the image types it opens passes the file's path; the
  // program is named by its installed path, which KWin's authorisation needs.
  EXPECT_EQ(keys["Exec"], (GPrefixPath / "bin" / "ostrane").string() + " %f");
  EXPECT_EQ(keys["MimeType"], "image/png;image/jpeg;image/bmp;image/x-icon;");
  EXPECT_EQ(keys["Icon"], "ostrane");
  EXPECT_EQ(keys["Type"], "Application");
}

TEST_F(InstallTest, ThemeIconsDecodeToTheDrawnImages) {
  ASSERT_EQ(GInstall.Status, 0) << GInstall.Output;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba =
        ReadRgba(GPrefixPath / "share" / "icons" / "hicolor" / folder / "apps" / "ostrane.png", width, height);
    ASSERT_FALSE(rgba.empty());
    ASSERT_EQ(width, size);
    ASSERT_EQ(height, size);
    const TIconImage drawn = ostrane_resgen::DrawProgramIcon(size);
    size_t differences = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      const uint8_t* d = &drawn.Bgra[i];
      differences += rgba[i] != d[2] || rgba[i + 1] != d[1] || rgba[i + 2] != d[0] || rgba[i + 3] != d[3];
    }
    EXPECT_EQ(differences, 0u);
  }
}

// The scalable icon is the hand-drawn image of the same design, on the
// grid the theme expects.
TEST_F(InstallTest, ScalableIconIsAnSvgImage) {
  ASSERT_EQ(GInstall.Status, 0) << GInstall.Output;
  std::ifstream in(GPrefixPath / "share" / "icons" / "hicolor" / "scalable" / "apps" / "ostrane.svg");
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(text.find("viewBox=\"0 0 256 256\""), std::string::npos);
}

}  // namespace
