// The Save and Open commands with the dialogs and the error box replaced:
// every outcome of opening, the formats and extensions of saving, and the
// safe replacement of existing files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "imagefiles/FileNames.h"
#include "imagefiles/ImageFileUi.h"
#include "imagefiles/OpenImages.h"
#include "imagefiles/SafeSave.h"
#include "imagefiles/SaveImages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "png/PngCodec.h"
#include "png/PngErrors.h"
#include "png/PngMessages.h"
#include "png/PngObject.h"
#include "tests/support/TestData.h"

// After the platform headers: jpeglib.h defines TRUE and FALSE.
#include <jpeglib.h>
#include <jerror.h>

namespace fs = std::filesystem;

namespace {

const std::string Joiner = "\r\n\r\n";
const std::string Filter =
    "All (*.png;*.jpeg;*.jpg;*.bmp)|*.png;*.jpeg;*.jpg;*.bmp|PNG Image File (*.png)|*.png|JPEG Image File "
    "(*.jpeg)|*.jpeg|JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";

class TFakeUi;

template <class Dialog>
class TFakeDialog : public Dialog {
 public:
  explicit TFakeDialog(TFakeUi& ui) : Dialog(nullptr), FUi(ui) {}
  bool Execute() override;

 private:
  TFakeUi& FUi;
};

// Answers the next dialog with the name and filter given (any later one is
// cancelled), the questions about replacing a file with Replace, and records
// what the commands asked.
class TFakeUi : public TImageFileUi {
 public:
  std::optional<std::string> Answer;
  int AnswerFilter = 1;
  bool Replace = false;
  std::string AskedDefaultExt, AskedFilter, AskedInitialDir, AskedFileName;
  bool AskedOverwritePrompt = false;
  int Dialogs = 0;
  std::vector<std::pair<std::string, std::string>> Boxes;  // title, text
  std::vector<std::string> Questions;                      // the files asked about

  std::unique_ptr<TOpenDialog> NewOpenDialog() override { return std::make_unique<TFakeDialog<TOpenDialog>>(*this); }
  std::unique_ptr<TSaveDialog> NewSaveDialog() override { return std::make_unique<TFakeDialog<TSaveDialog>>(*this); }
  void ErrorBox(const std::string& title, const std::string& text) override { Boxes.push_back({title, text}); }
  bool ConfirmReplace(const std::string& fileName) override {
    Questions.push_back(fileName);
    return Replace;
  }
};

template <class Dialog>
bool TFakeDialog<Dialog>::Execute() {
  ++FUi.Dialogs;
  FUi.AskedDefaultExt = this->DefaultExt();
  FUi.AskedFilter = this->Filter();
  FUi.AskedInitialDir = this->InitialDir();
  FUi.AskedFileName = this->FileName();
  if (auto* save = dynamic_cast<TSaveDialog*>(this)) FUi.AskedOverwritePrompt = save->OverwritePrompt();
  std::optional<std::string> answer = std::exchange(FUi.Answer, std::nullopt);
  if (!answer) return false;
  this->SetFileName(*answer);
  this->SetFilterIndex(FUi.AnswerFilter);
  return true;
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The image the tests save: flat red, green, blue and white quarters.
void FillQuarters(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = y < height / 2 ? (x < width / 2 ? 0xFF0000 : 0x00FF00) : (x < width / 2 ? 0x0000FF : 0xFFFFFF);
      row[3 * x] = rgb & 0xFF, row[3 * x + 1] = (rgb >> 8) & 0xFF, row[3 * x + 2] = rgb >> 16;
    }
  }
}

uint32_t PixelOf(TBitmap& bitmap, int x, int y) {
  TBitmap copy;
  copy.CopyFrom(&bitmap);
  copy.SetPixelFormat(TPixelFormat::pf32bit);
  const auto* p = static_cast<const uint8_t*>(copy.ScanLine(y)) + 4 * x;
  return (p[2] << 16) | (p[1] << 8) | p[0];
}

struct TPngImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Rgba;
};

// libpng reads what the program wrote (test-only oracle).
std::optional<TPngImage> ReadWithLibpng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  TPngImage out{int(image.width), int(image.height), std::vector<uint32_t>(size_t(image.width) * image.height)};
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return std::nullopt;
  for (size_t i = 0; i < out.Rgba.size(); ++i)
    out.Rgba[i] = (buffer[4 * i] << 16) | (buffer[4 * i + 1] << 8) | buffer[4 * i + 2];
  return out;
}

struct TJpegInfo {
  int Width = 0, Height = 0, Components = 0;
  bool Progressive = true;
  std::vector<uint8_t> Rgb;
};

std::optional<TJpegInfo> ReadWithLibjpeg(const std::string& bytes) {
  if (bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8) return std::nullopt;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  TJpegInfo info{
      int(cinfo.image_width), int(cinfo.image_height), cinfo.num_components, bool(cinfo.progressive_mode), {}};
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  info.Rgb.resize(size_t(info.Width) * info.Height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = info.Rgb.data() + size_t(cinfo.output_scanline) * info.Width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return info;
}

std::vector<uint8_t> JpegOf(TBitmap& bitmap, bool progressive = false) {
  TJPEGImage jpeg;
  jpeg.CopyFrom(&bitmap);
  jpeg.SetProgressiveEncoding(progressive);
  TMemoryStream stream;
  jpeg.WriteToStream(stream);
  return stream.Bytes();
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What the boxes show of a reader's message: the default display's text.
std::string ExceptionText(const std::string& message) {
  return message.empty() || message.back() <= '.' ? message : message + ".";
}
std::string JpegNumber(int libraryCode) { return "JPEG error #" + std::to_string(JpegErrorNumber(libraryCode)) + "."; }

size_t FindMarker(const std::string& data, uint8_t code, size_t from = 2) {
  for (size_t i = from; i + 1 < data.size(); ++i)
    if (uint8_t(data[i]) == 0xFF && uint8_t(data[i + 1]) == code) return i;
  return std::string::npos;
}

class ImageFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterPlatformGraphicFormats();
    PngCodecStartup();
  }
  static void TearDownTestSuite() { PngCodecShutdown(); }

  void SetUp() override {
    char pattern[] = "/tmp/ostrane-imagefiles-XXXXXX";
    Folder = mkdtemp(pattern);
    SetImageFileUi(&Ui);
    // The view starts with a 3 x 2 black image, so changes show.
    View.Bitmap().SetSize(3, 2);
    View.Bitmap().Canvas().Brush().SetColor(clBlack);
    View.Bitmap().Canvas().FillRect(RECT{0, 0, 3, 2});
  }
  void TearDown() override {
    SetImageFileUi(nullptr);
    fs::remove_all(Folder);
  }

  std::string Path(const std::string& name) const { return (Folder / name).string(); }
  bool ViewUnchanged() {
    return View.Bitmap().Width() == 3 && View.Bitmap().Height() == 2 && PixelOf(View.Bitmap(), 0, 0) == 0;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Open(const std::string& path) {
    Ui.Answer = path;
    OpenPictureFile(View);
  }
  void Save(const std::string& path, int quality = 100) {
    Ui.Answer = path;
    SavePictureFile(View, quality);
  }
  // Writes the file (none for no content), opens it and expects one box:
  // the title, and the text after the name and the joiner (the name alone
  // for an empty text).
  void ExpectOpenBox(const std::string& name, const std::optional<std::string>& content, const std::string& title,
                     const std::string& text) {
    Ui.Boxes.clear();
    if (content) WriteFile(Path(name), *content);
    Open(Path(name));
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].first, title);
    EXPECT_EQ(Ui.Boxes[0].second, text.empty() ? Path(name) : Path(name) + Joiner + text);
  }
  void ShowQuarters(int width = 32, int height = 32) {
    TBitmap image;
    FillQuarters(image, width, height);
    View.Bitmap().CopyFrom(&image);
  }

  fs::path Folder;
  TFakeUi Ui;
  TPicture View;
};

}  // namespace

TEST(FileNames, ExtensionOfTheLastComponent) {
  struct TCase {
    const char* Name;
    const char* Ext;
  } cases[] = {{"/a/b/shot.png", ".png"},
               {"shot.tar.JPEG", ".JPEG"},
               {"/a.b/shot", ""},
               {"shot.", "."},
               {".hidden", ".hidden"},
               {"", ""},
               {"/dir/", ""},
               {"x.aadummy", ".aadummy"}};
  for (const TCase& c : cases) EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << c.Name;
  EXPECT_TRUE(SameText(".PnG", ".png"));
  EXPECT_FALSE(SameText(".png", ".pn"));
  EXPECT_FALSE(SameText(".jpg", ".jpe"));
}

TEST_F(ImageFilesTest, RegistryHoldsTheFormatsInRegistrationOrder) {
  struct TRow {
    const char* Extension;
    const char* Description;
    TGraphicClass Class;
  } expected[] = {{"wmf", "Metafiles", TGraphicClass::Of<TMetafile>()},
                  {"emf", "Enhanced Metafiles", TGraphicClass::Of<TMetafile>()},
                  {"ico", "Icons", TGraphicClass::Of<TIcon>()},
                  {"bmp", "Bitmaps", TGraphicClass::Of<TBitmap>()},
                  {"jpeg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>()},
                  {"jpg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>()},
                  {"png", "Portable Network Graphics", TGraphicClass::Of<TPNGObject>()}};
  const std::vector<TFileFormat>& formats = TPicture::FileFormats();
  ASSERT_EQ(formats.size(), std::size(expected));
  for (size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(expected[i].Extension);
    EXPECT_EQ(formats[i].Extension, expected[i].Extension);
    EXPECT_EQ(formats[i].Description, expected[i].Description);
    EXPECT_EQ(formats[i].GraphicClass, expected[i].Class);
  }
}

TEST_F(ImageFilesTest, DialogsAskWithTheFiltersAndDefaultExtension) {
  Ui.Answer.reset();
  OpenPictureFile(View);
  EXPECT_EQ(Ui.AskedDefaultExt, "aadummy");
  EXPECT_EQ(Ui.AskedFilter, Filter);
  Ui.AskedFilter.clear();
  SavePictureFile(View, 100);
  EXPECT_EQ(Ui.AskedDefaultExt, "aadummy");
  EXPECT_EQ(Ui.AskedFilter, Filter);
  EXPECT_EQ(Ui.Dialogs, 2);
  EXPECT_TRUE(Ui.Boxes.empty());
  EXPECT_TRUE(ViewUnchanged());
  EXPECT_TRUE(FolderEntries().empty());
}

// Save suggests a name of the image's time in the folder last used, at
// first the pictures folder; Open starts in the folder last used too.
TEST_F(ImageFilesTest, DialogsStartInTheFolderLastUsedWithANameOfTheImagesTime) {
  std::tm local{};
  local.tm_year = 127, local.tm_mon = 0, local.tm_mday = 3, local.tm_hour = 9, local.tm_min = 5, local.tm_sec = 7;
  local.tm_isdst = -1;
  const std::time_t imageTime = std::mktime(&local);
  Ui.Answer.reset();
  SavePictureFile(View, 100, imageTime);
  EXPECT_EQ(Ui.AskedFileName, "Ostrane 2027-01-03 09-05-07.png");
  EXPECT_EQ(Ui.AskedInitialDir, PicturesFolder());
  fs::create_directories(Folder / "shots");
  Save(Path("shots/first.png"));
  Ui.Answer.reset();
  SavePictureFile(View, 100, imageTime);
  EXPECT_EQ(Ui.AskedInitialDir, Path("shots"));
  Ui.Answer.reset();
  OpenPictureFile(View);
  EXPECT_EQ(Ui.AskedInitialDir, Path("shots"));
  EXPECT_EQ(Ui.AskedFileName, "") << "Open suggests no name";
  Open(Path("first.png"));
  Ui.Answer.reset();
  OpenPictureFile(View);
  EXPECT_EQ(Ui.AskedInitialDir, Folder.string()) << "the folder of the file asked for, opened or not";
}

// Every load failure shows a box with the file name, and the view keeps
// its image; the boxes the command always had keep their texts.
TEST_F(ImageFilesTest, OpenFailuresAndTheirMessages) {
  const std::string text = "Plain text, not an image.\n";
  TBitmap quarters;
  FillQuarters(quarters, 64, 64);
  // Progressive, with an impossible spectral range in the second scan.
  std::string damagedJpeg = AsString(JpegOf(quarters, true));
  size_t first = FindMarker(damagedJpeg, 0xDA);
  size_t second = FindMarker(damagedJpeg, 0xDA, first + 2);
  damagedJpeg[second + 5 + 2 * uint8_t(damagedJpeg[second + 4])] = 70;
  std::string badCrc = FileContents(PngSuiteFile("basn2c08.png"));
  badCrc[29] ^= 0x55;  // the header chunk's CRC
  const std::string png = FileContents(PngSuiteFile("basn2c08.png"));
  const std::string cutInData = png.substr(0, png.find("IDAT") + 4 + 36);
  const std::string unexpectedEnd = ExceptionText(PngText::SUnexpectedEnd);
  struct TCase {
    const char* Name;
    std::string Content;  // "" with Missing: no file at all
    bool Missing;
    const char* Title;
    std::string Text;  // after the file name and the joiner; empty: the name alone
  } cases[] = {
      {"text.jpg", text, false, "Invalid file type", "     is not a valid JPEG file"},
      {"text.JPEG", text, false, "Invalid file type", "     is not a valid JPEG file"},
      {"text.bmp", text, false, "Invalid file type", "     is not a valid BMP file"},
      {"empty.bmp", "", false, "Invalid file type", "     is not a valid BMP file"},
      {"text.png", text, false, "Invalid file type", "     is not a valid PNG file"},
      {"missing.png", "", true, "File not found", ""},
      {"missing.jpg", "", true, "File not found", ""},
      {"text.gif", text, false, "Unknown file type", "Unknown picture file extension (.gif)"},
      {"text.TXT", text, false, "Unknown file type", "Unknown picture file extension (.txt)"},
      {"text.aadummy", text, false, "Unknown file type", "Unknown picture file extension (.aadummy)"},
      {"missing.gif", "", true, "Unknown file type", "Unknown picture file extension (.gif)"},
      {"empty.jpg", "", false, "Damaged file", JpegNumber(JERR_INPUT_EMPTY)},
      {"damaged.jpg", damagedJpeg, false, "Damaged file", JpegNumber(JERR_BAD_PROGRESSION)},
      {"short.bmp", std::string("BM\x40\0\0\0\0\0\0\0", 10), false, "Incomplete file", "Stream read error."},
      {"bad-crc.png", badCrc, false, "Damaged file", ExceptionText(PngText::SInvalidCRC)},
      {"cut-in-data.png", cutInData, false, "Incomplete file", unexpectedEnd},
      {"cut-in-header.png", png.substr(0, 20), false, "Incomplete file", unexpectedEnd},
      {"text.ico", text, false, "Damaged file", "Icon image is not valid."},
      {"text.emf", text, false, "Damaged file", "Metafile is not valid."},
      {"text.wmf", text, false, "Damaged file", "Metafile is not valid."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectOpenBox(c.Name, c.Missing ? std::nullopt : std::optional<std::string>(c.Content), c.Title, c.Text);
    EXPECT_TRUE(ViewUnchanged());
  }
}

// A file cut short that the reader decodes as far as it goes is shown, with
// a box that says it is incomplete.
TEST_F(ImageFilesTest, FilesCutShortShowWhatWasReadAndSaySo) {
  TBitmap quarters;
  FillQuarters(quarters, 64, 64);
  std::string cutJpeg = AsString(JpegOf(quarters));
  size_t scan = FindMarker(cutJpeg, 0xDA);
  cutJpeg.resize(scan + (cutJpeg.size() - scan) / 3);  // the library only warns
  quarters.SetPixelFormat(TPixelFormat::pf24bit);
  quarters.SaveToFile(Path("whole.bmp"));
  // The bottom rows come first: half of them, then the file ends.
  const std::string bmp = FileContents(Path("whole.bmp"));
  const std::string cutBmp = bmp.substr(0, 54 + 32 * 64 * 3);
  struct TCase {
    const char* Name;
    std::string Content;
    int X, Y;  // a pixel the part read holds
    uint32_t Colour;
  } cases[] = {{"cut.jpg", cutJpeg, 4, 4, 0xFF0000}, {"cut.bmp", cutBmp, 4, 60, 0x0000FF}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectOpenBox(c.Name, c.Content, "Incomplete file", "     is incomplete; the part that could be read is shown");
    ASSERT_EQ(View.Bitmap().Width(), 64);
    uint32_t shown = PixelOf(View.Bitmap(), c.X, c.Y);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((shown >> shift) & 0xFF), int((c.Colour >> shift) & 0xFF), 0x20) << std::hex << shown;
  }
  // A whole file says nothing.
  Ui.Boxes.clear();
  Open(Path("whole.bmp"));
  EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(ImageFilesTest, OpenShowsEachFormatOverWhite) {
  TBitmap quarters;
  FillQuarters(quarters, 16, 16);
  quarters.SaveToFile(Path("q.bmp"));
  WriteFile(Path("q.JPG"), AsString(JpegOf(quarters)));
  fs::copy_file(PngSuiteFile("basn6a08.png"), Path("alpha.Png"));
  for (const char* name : {"q.bmp", "q.JPG"}) {
    SCOPED_TRACE(name);
    Open(Path(name));
    EXPECT_TRUE(Ui.Boxes.empty());
    ASSERT_EQ(View.Bitmap().Width(), 16);
    ASSERT_EQ(View.Bitmap().Height(), 16);
    uint32_t red = PixelOf(View.Bitmap(), 2, 2);
    EXPECT_GT(red >> 16, 0xE0u);
    EXPECT_LT(red & 0xFF, 0x20u);
  }
  // Alpha composited over the new bitmap's white: the fully transparent
  // top-left corner of basn6a08 shows white.
  Open(Path("alpha.Png"));
  ASSERT_EQ(View.Bitmap().Width(), 32);
  EXPECT_EQ(PixelOf(View.Bitmap(), 0, 0), 0xFFFFFFu);
}

TEST_F(ImageFilesTest, IconAndEnhancedMetafileOpenByName) {
  // A 2 x 2 24-bit icon: top row red (left transparent by its mask), blue.
  std::string ico("\0\0\1\0\1\0\2\2\0\0\1\0\x18\0", 14);
  std::string image;
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  image += u32(40) + u32(2) + u32(4) + std::string("\1\0\x18\0", 4) + std::string(24, '\0');
  image += std::string("\0\0\xFF\0\0\xFF\0\0", 8);                     // bottom row: red, red (+ padding)
  image += std::string("\0\0\xFF\xFF\0\0\0\0", 8);                     // top row: red, blue
  image += std::string("\0\0\0\0", 4) + std::string("\x80\0\0\0", 4);  // masks: top-left transparent
  ico += u32(uint32_t(image.size())) + u32(22) + image;
  WriteFile(Path("small.ico"), ico);
  Open(Path("small.ico"));
  EXPECT_TRUE(Ui.Boxes.empty());
  ASSERT_EQ(View.Bitmap().Width(), 2);
  EXPECT_EQ(PixelOf(View.Bitmap(), 0, 0), 0xFFFFFFu) << "transparent over white";
  EXPECT_EQ(PixelOf(View.Bitmap(), 1, 0), 0x0000FFu);
  EXPECT_EQ(PixelOf(View.Bitmap(), 0, 1), 0xFF0000u);

  // The smallest enhanced metafile: a header of a 10 x 10 mm frame and EOF.
  std::string emf = u32(1) + u32(108) + u32(0) + u32(0) + u32(37) + u32(37) + u32(0) + u32(0) + u32(1000) + u32(1000);
  emf += u32(0x464D4520) + u32(0x10000) + u32(128) + u32(2) + std::string("\1\0\0\0", 4) + u32(0) + u32(0) + u32(0);
  emf += u32(38) + u32(38) + u32(10) + u32(10) + std::string(20, '\0');
  emf += u32(14) + u32(20) + u32(0) + u32(0) + u32(20);
  WriteFile(Path("picture.emf"), emf);
  Open(Path("picture.emf"));
  EXPECT_TRUE(Ui.Boxes.empty());
  EXPECT_EQ(View.Bitmap().Width(), 38);  // 10 mm at 96 pixels an inch
  EXPECT_EQ(PixelOf(View.Bitmap(), 5, 5), 0xFFFFFFu);
}

// Images above 2^28 pixels are refused alike in every format, with the
// platform's out-of-memory error; files far too short for the size they
// declare fail as each format fails for damage.
TEST_F(ImageFilesTest, ImageSizesBeyondTheDataOrTheLargestImageAreRefusedByEveryFormat) {
  auto big = [](std::string& bytes, size_t at, uint32_t value, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) bytes[at + i] = char(value >> (8 * (bigEndian ? size - 1 - i : i)));
  };
  auto png = [&](uint32_t width, uint32_t height, size_t rest) {
    std::string header = std::string("IHDR") + std::string(8, '\0') + std::string("\x01\0\0\0\0", 5);
    big(header, 4, width, 4, true), big(header, 8, height, 4, true);
    std::string bytes = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0d", 4) + header + "0000";
    big(bytes, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(header.data()), 17)), 4, true);
    return bytes + std::string(rest, '\0');
  };
  auto jpeg = [&](uint32_t width, uint32_t height, size_t size) {
    TBitmap quarters;
    FillQuarters(quarters, 16, 16);
    std::string bytes = AsString(JpegOf(quarters));
    size_t frame = FindMarker(bytes, 0xC0);
    big(bytes, frame + 5, height, 2, true), big(bytes, frame + 7, width, 2, true);
    bytes.resize(std::max(bytes.size(), size), '\0');
    return bytes;
  };
  auto bmp = [&](uint32_t width, uint32_t height, uint16_t bits, size_t rows) {
    std::string bytes = "BM" + std::string(52, '\0') + std::string(8, '\0') + std::string(rows, '\0');
    big(bytes, 2, uint32_t(bytes.size()), 4, false), big(bytes, 10, 62, 4, false), big(bytes, 14, 40, 4, false);
    big(bytes, 18, width, 4, false), big(bytes, 22, height, 4, false), big(bytes, 26, 1, 2, false);
    big(bytes, 28, bits, 2, false);
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::string Content;
    const char* Title;
    std::string Box;  // the box's text after the name
  } cases[] = {
      {"over.png", png(16384, 16385, 40000), "Cannot open file", "Out of memory."},
      {"over.jpg", jpeg(16384, 16385, 1 << 20), "Cannot open file", "Out of memory."},
      {"over.bmp", bmp(16384, 16385, 1, 8), "Cannot open file", "Out of memory."},
      {"short.png", png(30000, 30000, 40), "Incomplete file", ExceptionText(PngText::SUnexpectedEnd)},
      {"short.jpg", jpeg(30000, 30000, 0), "Damaged file", JpegNumber(JERR_INPUT_EOF)},
      {"short.bmp", bmp(9000, 9000, 8, 8), "Invalid file type", "     is not a valid BMP file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectOpenBox(c.Name, c.Content, c.Title, c.Box);
    EXPECT_TRUE(ViewUnchanged());
  }
}

TEST_F(ImageFilesTest, SaveByExtensionInAnyCase) {
  ShowQuarters();
  for (const char* name : {"a.png", "b.PNG", "c.Png"}) {
    SCOPED_TRACE(name);
    Save(Path(name));
    std::optional<TPngImage> png = ReadWithLibpng(Path(name));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->Width, 32);
    EXPECT_EQ(png->Rgba[0], 0xFF0000u);
    EXPECT_EQ(png->Rgba[31], 0x00FF00u);
    EXPECT_EQ(png->Rgba[31 * 32], 0x0000FFu);
  }
  for (const char* name : {"d.jpg", "e.JPG", "f.jpeg", "g.Jpeg"}) {
    SCOPED_TRACE(name);
    Save(Path(name));
    std::optional<TJpegInfo> jpeg = ReadWithLibjpeg(FileContents(Path(name)));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->Width, 32);
    EXPECT_EQ(jpeg->Components, 3);
    EXPECT_FALSE(jpeg->Progressive);
    EXPECT_GT(jpeg->Rgb[3 * 33], 0xE0) << "red stays red";
    EXPECT_LT(jpeg->Rgb[3 * 33 + 2], 0x20);
  }
  for (const char* name : {"h.bmp", "i.BMP", "j.Bmp"}) {
    SCOPED_TRACE(name);
    Save(Path(name));
    std::string bmp = FileContents(Path(name));
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    TBitmap back;
    back.LoadFromFile(Path(name));
    EXPECT_EQ(PixelOf(back, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(back, 31, 31), 0xFFFFFFu);
  }
  EXPECT_TRUE(Ui.Boxes.empty());
}

// Saving only reads the view's image: one it shares with the capture stays
// shared, whatever the format.
TEST_F(ImageFilesTest, SavingLeavesASharedImageShared) {
  for (TPixelFormat format : {TPixelFormat::pfDevice, TPixelFormat::pf24bit}) {
    TBitmap capture;
    FillQuarters(capture, 32, 32);
    capture.SetPixelFormat(format);
    View.Bitmap().CopyFrom(&capture);
    for (const char* name : {"a.png", "b.jpg", "c.bmp"}) {
      SCOPED_TRACE(name);
      Save(Path(name));
      EXPECT_GT(fs::file_size(Path(name)), 54u);
      EXPECT_TRUE(View.Bitmap().SharesImageWith(capture));
    }
    std::optional<TPngImage> png = ReadWithLibpng(Path("a.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Rgba[31 * 32], 0x0000FFu);
  }
}

// A name the command cannot write as it is gets the chosen filter's
// extension: the save never ends with nothing written.
TEST_F(ImageFilesTest, OddNamesGetTheChosenFiltersExtension) {
  ShowQuarters();
  fs::create_directory(Folder / "with.dot");
  struct TCase {
    const char* Typed;
    int Filter;  // 1 All, 2 PNG, 3 JPEG (*.jpeg), 4 JPEG (*.jpg), 5 Bitmaps
    const char* Written;
  } cases[] = {{"weird.gif", 1, "weird.gif.png"},   {"report.v2", 2, "report.v2.png"},
               {"2024.01.03", 4, "2024.01.03.jpg"}, {"trailingdot.", 1, "trailingdot.png"},
               {"dots...", 5, "dots.bmp"},          {"c.aadummy", 3, "c.aadummy.jpeg"},
               {"f.png.txt", 1, "f.png.txt.png"},   {"with.dot/e", 5, "with.dot/e.bmp"},
               {"b.jpe", 4, "b.jpe.jpg"},           {"kept.JPEG", 2, "kept.JPEG"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Ui.AnswerFilter = c.Filter;
    Save(Path(c.Typed));
    EXPECT_TRUE(fs::exists(Path(c.Written)));
    EXPECT_FALSE(fs::exists(Path(c.Typed)) && std::string(c.Typed) != c.Written);
  }
  EXPECT_TRUE(ReadWithLibpng(Path("weird.gif.png")));
  EXPECT_TRUE(ReadWithLibjpeg(FileContents(Path("2024.01.03.jpg"))));
  EXPECT_EQ(FileContents(Path("dots.bmp")).substr(0, 2), "BM");
  EXPECT_EQ(FolderEntries().size(), std::size(cases));
  EXPECT_TRUE(Ui.Boxes.empty());
  EXPECT_TRUE(Ui.Questions.empty());
}

// The routines below the command still write only what their name picks.
TEST_F(ImageFilesTest, RoutinesWriteNothingForOtherExtensions) {
  ShowQuarters();
  fs::create_directory(Folder / "with.dot");
  for (std::string name : {"a.gif", "b.jpe", "c.aadummy", "d", "with.dot/e", "f.png.txt"}) {
    SavePictureAs(View, Path(name), 100);
    SaveGraphicAsPng(View.Bitmap(), Path(name));
    SaveGraphicAsJpeg(View.Bitmap(), Path(name), 100);
  }
  SaveGraphicAsPng(View.Bitmap(), Path("g.jpg"));
  SaveGraphicAsJpeg(View.Bitmap(), Path("h.png"), 100);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"with.dot"});
  EXPECT_TRUE(fs::is_empty(Folder / "with.dot"));
}

TEST_F(ImageFilesTest, JpegQualityIsClampedTo50Through100) {
  ShowQuarters(64, 64);
  auto bytes = [&](int quality) {
    SaveGraphicAsJpeg(View.Bitmap(), Path("q.jpg"), quality);
    return FileContents(Path("q.jpg"));
  };
  EXPECT_EQ(bytes(10), bytes(50));
  EXPECT_EQ(bytes(250), bytes(100));
  EXPECT_NE(bytes(50), bytes(51)) << "50 itself is kept";
  EXPECT_NE(bytes(75), bytes(100));
  // libjpeg's quality 100 makes every quantisation step 1.
  std::string best = bytes(100);
  size_t dqt = FindMarker(best, 0xDB);
  ASSERT_NE(dqt, std::string::npos);
  size_t length = (uint8_t(best[dqt + 2]) << 8) | uint8_t(best[dqt + 3]);
  ASSERT_EQ(length, 2u + 65u) << "one 8-bit table";
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(best[dqt + 5 + i], 1) << i;
}

// The dialog asks about the name it returns; the command asks about the
// name it made, and "No" brings the dialog back.
TEST_F(ImageFilesTest, ExistingFileIsReplacedOnlyOnceTheUserSaidSo) {
  WriteFile(Path("old.png"), "previous contents");
  chmod(Path("old.png").c_str(), 0640);
  WriteFile(Path("report.v2.png"), "another file");
  ShowQuarters();
  Save(Path("old.png"));
  EXPECT_TRUE(Ui.AskedOverwritePrompt) << "the platform's question is on";
  EXPECT_TRUE(Ui.Questions.empty()) << "the dialog asked already";
  EXPECT_TRUE(ReadWithLibpng(Path("old.png")));
  EXPECT_EQ(fs::status(Path("old.png")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  Ui.Dialogs = 0;
  Ui.Replace = false;
  Save(Path("report.v2"));
  EXPECT_EQ(Ui.Questions, std::vector<std::string>{Path("report.v2.png")});
  EXPECT_EQ(Ui.Dialogs, 2) << "No goes back to the dialog (cancelled here)";
  EXPECT_EQ(FileContents(Path("report.v2.png")), "another file");
  Ui.Replace = true;
  Save(Path("report.v2"));
  EXPECT_TRUE(ReadWithLibpng(Path("report.v2.png")));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"old.png", "report.v2.png"}));
}

TEST_F(ImageFilesTest, LongestFileNameIsSaved) {
  // 255 bytes, the most a file name may have: the temporary name beside it
  // must fit as well.
  const std::string name = std::string(251, 'a') + ".png";
  ShowQuarters();
  Save(Path(name));
  EXPECT_TRUE(ReadWithLibpng(Path(name)));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
}

TEST_F(ImageFilesTest, SaveThroughALinkReplacesTheFileItNames) {
  WriteFile(Path("real.jpg"), "previous");
  fs::create_symlink(Path("real.jpg"), Path("link.jpg"));
  ShowQuarters();
  Save(Path("link.jpg"));
  EXPECT_TRUE(fs::is_symlink(Path("link.jpg")));
  EXPECT_TRUE(ReadWithLibjpeg(FileContents(Path("real.jpg"))));
}

TEST_F(ImageFilesTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  WriteFile(Path("keep.jpg"), "previous contents");
  // An empty image cannot be encoded: the JPEG error comes after the
  // temporary file was made.
  View.Bitmap().SetSize(0, 0);
  EXPECT_THROW(SaveGraphicAsJpeg(View.Bitmap(), Path("keep.jpg"), 100), EJPEG);
  EXPECT_EQ(FileContents(Path("keep.jpg")), "previous contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.jpg"});
}

namespace {
// Writes part of its data, then fails as a full disk would.
class TFailingGraphic : public TBitmap {
 public:
  void WriteToStream(TStream& stream) override {
    stream.WriteBuffer("partial", 7);
    throw EWriteError(RtlText::SWriteError);
  }
};
}  // namespace

TEST_F(ImageFilesTest, WriteErrorNamesNothingAndKeepsTheOldFile) {
  WriteFile(Path("keep.bmp"), "previous contents");
  TFailingGraphic failing;
  try {
    SaveGraphicToFile(failing, Path("keep.bmp"));
    ADD_FAILURE() << "no exception";
  } catch (const EWriteError& error) {
    EXPECT_EQ(error.Message(), "Stream write error");
  }
  EXPECT_EQ(FileContents(Path("keep.bmp")), "previous contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.bmp"});
}

// A save killed at any moment leaves the folder holding the old file or the
// new one, whole, and nothing else: the image is written into a file without
// a name, which is named only once complete.
TEST_F(ImageFilesTest, KilledSaveLeavesTheOldFileOrTheNewOneAndNothingElse) {
  const int probe = open(Folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "the folder's file system has no unnamed files (O_TMPFILE)";
  close(probe);
  TBitmap noise;  // slow to compress: the save takes a while
  noise.SetPixelFormat(TPixelFormat::pf24bit);
  noise.SetSize(2400, 1600);
  std::mt19937 random(7);
  for (int y = 0; y < noise.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(noise.ScanLine(y));
    for (int x = 0; x < 3 * noise.Width(); ++x) row[x] = static_cast<uint8_t>(random());
  }
  TPNGObject png;
  png.CopyFrom(&noise);
  const auto started = std::chrono::steady_clock::now();
  SaveGraphicToFile(png, Path("whole.png"));
  const auto duration = std::chrono::steady_clock::now() - started;
  const std::string whole = FileContents(Path("whole.png"));
  fs::remove(Path("whole.png"));

  int cutShort = 0;
  for (int tenths : {1, 3, 5, 7, 9}) {
    SCOPED_TRACE(tenths);
    WriteFile(Path("photo.png"), "previous contents");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      if (write(ready[1], "s", 1) != 1) _exit(2);
      SaveGraphicToFile(png, Path("photo.png"));
      _exit(0);
    }
    close(ready[1]);
    char started_ = 0;
    ASSERT_EQ(read(ready[0], &started_, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(duration * tenths / 10);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string content = FileContents(Path("photo.png"));
    EXPECT_TRUE(content == "previous contents" || content == whole) << content.size() << " bytes";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"photo.png"});
    cutShort += WIFSIGNALED(status) && content == "previous contents";
  }
  EXPECT_GT(cutShort, 0) << "no save was killed while it wrote";
}

TEST_F(ImageFilesTest, CannotCreateNamesTheUsersFile) {
  ShowQuarters();
  for (std::string name : {Path("no/such/folder/x.png"), Path("no-folder/x.bmp")}) {
    try {
      Save(name);
      ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file " + name);
    }
  }
  fs::create_directory(Folder / "dir.png");
  try {
    Save(Path("dir.png"));
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(), "Cannot create file " + Path("dir.png"));
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"dir.png"});
}

TEST_F(ImageFilesTest, BmpOfAPictureWithoutGraphicWritesNothing) {
  TPicture empty;
  Ui.Answer = Path("nothing.bmp");
  SavePictureFile(empty, 100);
  EXPECT_TRUE(FolderEntries().empty());
}

// Opening leaves out the white fill for graphics that say they cover their
// rectangle: those must set every pixel whatever was there, and the opaque
// kinds must say so, or the fill stays for them.
TEST_F(ImageFilesTest, GraphicsThatCoverTheirRectangleDrawTheSameOverAnyBackground) {
  auto png = [](const char* name) {
    auto image = std::make_unique<TPNGObject>();
    image->LoadFromFile(PngSuiteFile(name));
    return image;
  };
  TBitmap source;
  source.SetSize(20, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) static_cast<uint8_t*>(source.ScanLine(y))[4 * x + 1] = static_cast<uint8_t>(x * 12);
  TJPEGImage encoded;
  encoded.CopyFrom(&source);
  TMemoryStream data;
  encoded.WriteToStream(data);
  data.SetPosition(0);
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->ReadFromStream(data);
  auto transparentBitmap = std::make_unique<TBitmap>();
  transparentBitmap->CopyFrom(&source);
  transparentBitmap->SetTransparent(true);
  auto opaqueBitmap = std::make_unique<TBitmap>();
  opaqueBitmap->CopyFrom(&source);

  struct TCase {
    const char* Name;
    std::unique_ptr<TGraphic> Graphic;
    bool Covers;
  };
  TCase cases[] = {{"RGB PNG", png("basn2c08.png"), true},        {"palette PNG", png("basn3p04.png"), true},
                   {"1-bit grey PNG", png("basn0g01.png"), true},  {"16-bit RGB PNG", png("basn2c16.png"), true},
                   {"PNG with alpha", png("basn6a08.png"), false}, {"PNG with a transparent colour", png("tbrn2c08.png"), false},
                   {"JPEG", std::move(jpeg), true},               {"opaque bitmap", std::move(opaqueBitmap), true},
                   {"transparent bitmap", std::move(transparentBitmap), false}};
  for (TCase& c : cases) {
    TGraphic& graphic = *c.Graphic;
    EXPECT_EQ(graphic.CoversItsRectangle(), c.Covers) << c.Name;
    if (!graphic.CoversItsRectangle()) continue;
    TBitmap white, black;
    white.SetSize(graphic.Width(), graphic.Height());
    black.SetSize(graphic.Width(), graphic.Height());
    black.Canvas().Brush().SetColor(clBlack);
    black.Canvas().FillRect(RECT{0, 0, graphic.Width(), graphic.Height()});
    white.Canvas().Draw(0, 0, graphic);
    black.Canvas().Draw(0, 0, graphic);
    for (int y = 0; y < graphic.Height(); ++y)
      ASSERT_EQ(std::memcmp(white.ScanLine(y), black.ScanLine(y), static_cast<size_t>(white.RowBytes())), 0)
          << c.Name << ", row " << y;
  }
}
