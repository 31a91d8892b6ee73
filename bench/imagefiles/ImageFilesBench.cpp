// Save and Open of a 3840 x 2160 capture as PNG and JPEG through the
// program's commands (dialog answered at once), beside libpng and libjpeg
// doing the same work on their own: encode the pixels into a file, or read
// a file into pixels. The peers are linked here only.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "imagefiles/ImageFileUi.h"
#include "imagefiles/OpenImages.h"
#include "imagefiles/SaveImages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "png/PngCodec.h"

// After the platform headers: jpeglib.h defines TRUE and FALSE.
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

constexpr int Width = 3840, Height = 2160;

// A desktop-like capture: flat panels, text-like strokes, a gradient.
void FillCapture(TBitmap& bitmap) {
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(Width, Height);
  std::mt19937 random(7);
  for (int y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < Width; ++x) {
      uint8_t* p = row + 4 * x;
      int panel = (x / 640 + y / 360) % 4;
      uint32_t rgb = panel == 0 ? 0xD4D0C8 : panel == 1 ? 0xFFFFFF : panel == 2 ? 0x3A6EA5 : 0;
      if (panel == 3) rgb = ((x * 255 / Width) << 16) | ((y * 255 / Height) << 8) | 0x60;
      if ((y % 18) > 4 && (y % 18) < 14 && (x % 9) < 6 && (random() & 3) == 0) rgb = 0x101010;  // glyphs
      p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = rgb >> 16, p[3] = 0;
    }
  }
}

struct TFixture {
  TFixture() {
    RegisterPlatformGraphicFormats();
    PngCodecStartup();
    char pattern[] = "/tmp/ostrane-bench-XXXXXX";
    Folder = mkdtemp(pattern);
    FillCapture(Capture);
    SaveGraphicAsPng(Capture, Path("capture.png"));
    SaveGraphicAsJpeg(Capture, Path("capture.jpg"), 100);
    SetImageFileUi(&Ui);
  }
  ~TFixture() {
    SetImageFileUi(nullptr);
    fs::remove_all(Folder);
    PngCodecShutdown();
  }
  std::string Path(const std::string& name) const { return (Folder / name).string(); }

  // The dialog answers with the name set here.
  struct TAnswer : TImageFileUi {
    std::string Name;
    struct TDialog : TOpenDialog {
      explicit TDialog(const std::string& name) : TOpenDialog(nullptr) { SetFileName(name); }
      bool Execute() override { return true; }
    };
    std::unique_ptr<TOpenDialog> NewOpenDialog() override { return std::make_unique<TDialog>(Name); }
  } Ui;

  fs::path Folder;
  TBitmap Capture;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// The capture's rows as RGB, the way a peer takes them.
std::vector<uint8_t> RgbRow(TBitmap& bitmap, int y) {
  const auto* bgrx = static_cast<const uint8_t*>(bitmap.ReadOnlyScanLine(y));
  std::vector<uint8_t> rgb(size_t(Width) * 3);
  for (int x = 0; x < Width; ++x)
    rgb[3 * x] = bgrx[4 * x + 2], rgb[3 * x + 1] = bgrx[4 * x + 1], rgb[3 * x + 2] = bgrx[4 * x];
  return rgb;
}

void SavePngOstrane(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) SaveGraphicAsPng(f.Capture, f.Path("out.png"));
  state.counters["bytes"] = double(fs::file_size(f.Path("out.png")));
}

// libpng at the codec's default settings: compression level 7, Sub filter.
void SavePngLibpng(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    FILE* file = std::fopen(f.Path("peer.png").c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 7);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Height; ++y) {
      std::vector<uint8_t> row = RgbRow(f.Capture, y);
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
  }
  state.counters["bytes"] = double(fs::file_size(f.Path("peer.png")));
}

void SaveJpegOstrane(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) SaveGraphicAsJpeg(f.Capture, f.Path("out.jpg"), 100);
  state.counters["bytes"] = double(fs::file_size(f.Path("out.jpg")));
}

void SaveJpegLibjpeg(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    FILE* file = std::fopen(f.Path("peer.jpg").c_str(), "wb");
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = Width, cinfo.image_height = Height, cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < Height; ++y) {
      std::vector<uint8_t> row = RgbRow(f.Capture, y);
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
  }
  state.counters["bytes"] = double(fs::file_size(f.Path("peer.jpg")));
}

void OpenOstrane(benchmark::State& state, const char* name) {
  TFixture& f = Fixture();
  f.Ui.Name = f.Path(name);
  TPicture view;
  for (auto _ : state) {
    OpenPictureFile(view);
    benchmark::DoNotOptimize(view.Bitmap().Width());
  }
}
void OpenPngOstrane(benchmark::State& state) { OpenOstrane(state, "capture.png"); }
void OpenJpegOstrane(benchmark::State& state) { OpenOstrane(state, "capture.jpg"); }

// Our codec's decode alone, into its own pixel buffer: what Open adds to it
// is the bitmap the image is drawn onto and the view.
void DecodePngOstrane(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    TPicture picture;
    picture.LoadFromFile(f.Path("capture.png"));
    benchmark::DoNotOptimize(picture.Graphic());
  }
}

void OpenPngLibpng(benchmark::State& state) {
  TFixture& f = Fixture();
  std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, f.Path("capture.png").c_str());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void OpenJpegLibjpeg(benchmark::State& state) {
  TFixture& f = Fixture();
  std::vector<uint8_t> pixels(size_t(Width) * Height * 4);
  for (auto _ : state) {
    FILE* file = std::fopen(f.Path("capture.jpg").c_str(), "rb");
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * Width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// A genuine PNG file of zeros written by libpng: the largest image the
// readers take, 2^28 pixels, at one bit (33 KB), or an 8-bit RGB or RGBA
// image.
std::string LargePng(int side, int colorType, int bitDepth) {
  const std::string name = Fixture().Path("large" + std::to_string(side) + "-" + std::to_string(colorType) + ".png");
  if (fs::exists(name)) return name;
  FILE* file = std::fopen(name.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, side, side, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(side) * 4);
  for (int y = 0; y < side; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return name;
}

uint64_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size()));
  return 0;
}

// Peak memory of opening a large image into a view, against the view's
// bitmap: a child process per run, its peak reset before the open.
void OpenLargePngMemory(benchmark::State& state, int side, int colorType, int bitDepth) {
  TFixture& f = Fixture();
  f.Ui.Name = LargePng(side, colorType, bitDepth);
  double peakMiB = 0, viewMiB = 0;
  for (auto _ : state) {
    int report[2];
    if (pipe(report) != 0) return state.SkipWithError("pipe");
    pid_t child = fork();
    if (child == 0) {
      std::ofstream("/proc/self/clear_refs") << "5";
      const uint64_t before = StatusKib("VmRSS:");
      TPicture view;
      OpenPictureFile(view);
      double values[2] = {
          double(StatusKib("VmHWM:") - before) / 1024,
          double(view.Bitmap().Height()) * view.Bitmap().Width() * view.Bitmap().BitsPerPixel() / 8 / (1 << 20)};
      _exit(write(report[1], values, sizeof values) == sizeof values ? 0 : 1);
    }
    double values[2] = {};
    if (read(report[0], values, sizeof values) != sizeof values) state.SkipWithError("no report");
    waitpid(child, nullptr, 0);
    close(report[0]), close(report[1]);
    peakMiB = values[0], viewMiB = values[1];
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["view_bitmap_MiB"] = viewMiB;
}
void OpenLargestPngMemory(benchmark::State& state) { OpenLargePngMemory(state, 16384, PNG_COLOR_TYPE_GRAY, 1); }
void OpenLargeRgbPngMemory(benchmark::State& state) { OpenLargePngMemory(state, 8192, PNG_COLOR_TYPE_RGB, 8); }
void OpenLargeRgbaPngMemory(benchmark::State& state) { OpenLargePngMemory(state, 8192, PNG_COLOR_TYPE_RGBA, 8); }

}  // namespace

BENCHMARK(SavePngOstrane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SavePngLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SaveJpegOstrane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SaveJpegLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OpenPngOstrane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DecodePngOstrane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OpenPngLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OpenJpegOstrane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OpenJpegLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK(OpenLargestPngMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OpenLargeRgbPngMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OpenLargeRgbaPngMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
