#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"

// libjpeg itself is the independent reader here (after the platform
// headers: it defines TRUE and FALSE as macros).
#include <jerror.h>
#include <jpeglib.h>

namespace {

struct TRgb {
  uint8_t R, G, B;
};

// A picture with flat colour blocks (red, green, blue, white) and a grey ramp.
TRgb ColourAt(int x, int y, int width, int height) {
  if (y < height / 2) {
    if (x < width / 4) return {255, 0, 0};
    if (x < width / 2) return {0, 255, 0};
    if (x < 3 * width / 4) return {0, 0, 255};
    return {255, 255, 255};
  }
  uint8_t v = static_cast<uint8_t>(x * 255 / (width - 1));
  return {v, v, v};
}

void FillTestPicture(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < width; ++x) {
      TRgb c = ColourAt(x, y, width, height);
      row[3 * x] = c.B;
      row[3 * x + 1] = c.G;
      row[3 * x + 2] = c.R;
    }
  }
}

std::vector<uint8_t> EncodeTestPicture(int width, int height, int quality) {
  TBitmap bitmap;
  FillTestPicture(bitmap, width, height);
  TJPEGImage jpeg;
  jpeg.CopyFrom(&bitmap);
  jpeg.SetCompressionQuality(quality);
  TMemoryStream stream;
  jpeg.WriteToStream(stream);
  return stream.Bytes();
}

struct TDecoded {
  int Width = 0, Height = 0, Components = 0;
  bool Progressive = false;
  // Horizontal and vertical sampling factor of each component.
  std::vector<std::pair<int, int>> Sampling;
  std::vector<uint8_t> Rgb;
};

struct TOracleError {
  jpeg_error_mgr Pub;
};
[[noreturn]] void OracleExit(j_common_ptr cinfo) { throw std::runtime_error(std::to_string(cinfo->err->msg_code)); }

// Test-only decoding with libjpeg, to RGB.
TDecoded Decode(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct cinfo{};
  TOracleError errors{};
  cinfo.err = jpeg_std_error(&errors.Pub);
  errors.Pub.error_exit = OracleExit;
  jpeg_create_decompress(&cinfo);
  TDecoded out;
  try {
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    out.Progressive = cinfo.progressive_mode;
    out.Components = cinfo.num_components;
    for (int i = 0; i < cinfo.num_components; ++i)
      out.Sampling.emplace_back(cinfo.comp_info[i].h_samp_factor, cinfo.comp_info[i].v_samp_factor);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.Width = cinfo.output_width;
    out.Height = cinfo.output_height;
    out.Rgb.resize(size_t(out.Width) * out.Height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.Rgb.data() + size_t(cinfo.output_scanline) * out.Width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    throw;
  }
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Offset of the first marker FF <code>, or npos.
size_t FindMarker(const std::vector<uint8_t>& data, uint8_t code, size_t from = 2) {
  for (size_t i = from; i + 1 < data.size(); ++i)
    if (data[i] == 0xFF && data[i + 1] == code) return i;
  return std::string::npos;
}

std::string LoadError(const std::vector<uint8_t>& data) {
  TJPEGImage jpeg;
  TMemoryStream stream(data);
  try {
    jpeg.ReadFromStream(stream);
  } catch (const EJPEG& error) {
    return error.Message();
  }
  return "";
}

std::string DecodeError(const std::vector<uint8_t>& data) {
  TJPEGImage jpeg;
  TMemoryStream stream(data);
  jpeg.ReadFromStream(stream);
  try {
    jpeg.DIBNeeded();
  } catch (const EJPEG& error) {
    return error.Message();
  }
  return "";
}

std::string Number(int n) { return "JPEG error #" + std::to_string(n); }

}  // namespace

TEST(JpegErrorNumber, StartOfImageCheckAloneIs52) {
  EXPECT_EQ(JpegErrorNumber(JERR_NO_SOI), 52);
  EXPECT_EQ(JpegErrorNumber(JERR_NO_QUANT_TABLE), JERR_NO_SOI);
  for (int code = 0; code < JMSG_LASTMSGCODE; ++code) {
    if (code != JERR_NO_SOI) {
      EXPECT_NE(JpegErrorNumber(code), 52) << code;
    }
    if (code != JERR_NO_SOI && code != JERR_NO_QUANT_TABLE) {
      EXPECT_EQ(JpegErrorNumber(code), code);
    }
  }
}

TEST(JpegSave, Quality100IsBaselineColourAndCloseToTheBitmap) {
  const int width = 64, height = 48;
  std::vector<uint8_t> data = EncodeTestPicture(width, height, 100);
  ASSERT_GT(data.size(), 4u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xD8);
  EXPECT_NE(FindMarker(data, 0xC0), std::string::npos) << "baseline frame";
  EXPECT_EQ(FindMarker(data, 0xC2), std::string::npos) << "no progressive frame";
  TDecoded decoded = Decode(data);
  EXPECT_FALSE(decoded.Progressive);
  EXPECT_EQ(decoded.Components, 3);
  ASSERT_EQ(decoded.Width, width);
  ASSERT_EQ(decoded.Height, height);
  // Within JPEG's error: small on average (the colour edges cost most).
  double total = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      TRgb c = ColourAt(x, y, width, height);
      const uint8_t* p = &decoded.Rgb[(size_t(y) * width + x) * 3];
      total += std::abs(p[0] - c.R) + std::abs(p[1] - c.G) + std::abs(p[2] - c.B);
    }
  EXPECT_LT(total / (width * height * 3), 3.0);
  // Away from edges red stays red, blue stays blue.
  const uint8_t* red = &decoded.Rgb[(size_t(8) * width + 4) * 3];
  EXPECT_GT(red[0], 240);
  EXPECT_LT(red[2], 15);
  const uint8_t* blue = &decoded.Rgb[(size_t(8) * width + 36) * 3];
  EXPECT_GT(blue[2], 240);
  EXPECT_LT(blue[0], 15);
  const uint8_t* ramp = &decoded.Rgb[(size_t(40) * width + 32) * 3];
  EXPECT_NEAR(ramp[0], 32 * 255 / 63, 3);
}

TEST(JpegSave, QualityShapesTheFile) {
  // A lower quality gives a smaller file: the quality reaches libjpeg.
  EXPECT_LT(EncodeTestPicture(64, 48, 50).size(), EncodeTestPicture(64, 48, 100).size());
}

TEST(JpegSave, HighQualitiesKeepTheColoursAtFullResolution) {
  // A colour gradient in both directions, where halved colours show.
  const int width = 96, height = 64;
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  auto colour = [&](int x, int y, int channel) {
    const int v[] = {x * 255 / (width - 1), y * 255 / (height - 1), ((x + y) % 16) * 16};
    return static_cast<uint8_t>(v[channel]);
  };
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = colour(x, y, c);
  }
  struct TCase {
    int Quality;
    std::pair<int, int> Luma, Chroma;
    double MinPsnr;
  } cases[] = {{50, {2, 2}, {1, 1}, 0}, {89, {2, 2}, {1, 1}, 0}, {90, {1, 1}, {1, 1}, 0}, {100, {1, 1}, {1, 1}, 45}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Quality);
    TJPEGImage jpeg;
    jpeg.CopyFrom(&bitmap);
    jpeg.SetCompressionQuality(c.Quality);
    TMemoryStream stream;
    jpeg.WriteToStream(stream);
    TDecoded decoded = Decode(stream.Bytes());
    ASSERT_EQ(decoded.Sampling.size(), 3u);
    EXPECT_EQ(decoded.Sampling[0], c.Luma);
    EXPECT_EQ(decoded.Sampling[1], c.Chroma);
    EXPECT_EQ(decoded.Sampling[2], c.Chroma);
    double squares = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          double d = decoded.Rgb[(size_t(y) * width + x) * 3 + ch] - colour(x, y, ch);
          squares += d * d;
        }
    double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (width * height * 3)));
    EXPECT_GE(psnr, c.MinPsnr);
  }
}

TEST(JpegSave, EveryPixelFormatGivesTheSameColours) {
  TBitmap bitmap;
  FillTestPicture(bitmap, 32, 32);
  auto encode = [](const TBitmap& source) {
    TJPEGImage jpeg;
    jpeg.CopyFrom(&source);
    TMemoryStream stream;
    jpeg.WriteToStream(stream);
    return stream.Bytes();
  };
  std::vector<uint8_t> reference = encode(bitmap);
  for (TPixelFormat format : {TPixelFormat::pf32bit, TPixelFormat::pfDevice, TPixelFormat::pf16bit}) {
    TBitmap other;
    other.CopyFrom(&bitmap);
    other.SetPixelFormat(format);
    std::vector<uint8_t> bytes = encode(other);
    if (format == TPixelFormat::pf16bit) {
      // Five bits a channel: close, not equal.
      TDecoded a = Decode(reference), b = Decode(bytes);
      ASSERT_EQ(a.Rgb.size(), b.Rgb.size());
      for (size_t i = 0; i < a.Rgb.size(); ++i) ASSERT_NEAR(a.Rgb[i], b.Rgb[i], 12) << i;
    } else {
      EXPECT_EQ(bytes, reference) << static_cast<int>(format);
    }
  }
}

TEST(JpegSave, EmptyBitmapIsAJpegError) {
  TBitmap empty;
  TJPEGImage jpeg;
  jpeg.CopyFrom(&empty);
  TMemoryStream stream;
  EXPECT_THROW(jpeg.WriteToStream(stream), EJPEG);
}

TEST(JpegLoad, ReadsHeaderAndDecodesWhenDrawn) {
  std::vector<uint8_t> data = EncodeTestPicture(40, 30, 95);
  TJPEGImage jpeg;
  TMemoryStream stream(data);
  jpeg.ReadFromStream(stream);
  EXPECT_EQ(jpeg.Width(), 40);
  EXPECT_EQ(jpeg.Height(), 30);
  EXPECT_FALSE(jpeg.Empty());
  TBitmap bitmap;
  bitmap.SetSize(40, 30);
  bitmap.Canvas().Draw(0, 0, jpeg);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  auto* row = static_cast<uint8_t*>(bitmap.ScanLine(2));
  EXPECT_GT(row[2], 230);  // red
  EXPECT_LT(row[0], 25);
  // Saving a loaded image writes its file data unchanged.
  TMemoryStream again;
  jpeg.WriteToStream(again);
  EXPECT_EQ(again.Bytes(), data);
}

TEST(JpegLoad, DrawnOverAWhole32BitBitmapItDecodesThereWithTheSameBytes) {
  // Opening draws a fresh JPEG 1:1 over a whole 32-bit bitmap, which it
  // decodes into directly; any other drawing copies its own decoded rows.
  // Both must leave the same bytes, damaged files included.
  std::vector<uint8_t> whole = EncodeTestPicture(50, 34, 90), damaged = whole;
  damaged.resize(FindMarker(damaged, 0xDA) + (damaged.size() - FindMarker(damaged, 0xDA)) / 3);
  for (const std::vector<uint8_t>* data : {&whole, &damaged}) {
    TJPEGImage direct, reference;
    TMemoryStream first(*data), second(*data);
    direct.ReadFromStream(first);
    reference.ReadFromStream(second);
    TBitmap into, expected;
    into.SetSize(50, 34);
    into.Canvas().Draw(0, 0, direct);
    expected.SetSize(50, 34);
    expected.Canvas().Draw(0, 0, reference.Bitmap());  // decoded first, then copied
    ASSERT_EQ(into.BitsPerPixel(), 32);
    for (int y = 0; y < 34; ++y)
      ASSERT_EQ(std::memcmp(into.ScanLine(y), expected.ScanLine(y), 50 * 4), 0) << "row " << y;
  }
}

TEST(JpegLoad, CopyIntoBitmapDecodes) {
  TJPEGImage jpeg;
  TMemoryStream stream(EncodeTestPicture(16, 16, 90));
  jpeg.ReadFromStream(stream);
  TBitmap bitmap;
  bitmap.CopyFrom(&jpeg);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 16);
}

TEST(JpegLoad, FailuresAndTheirNumbers) {
  std::vector<uint8_t> good = EncodeTestPicture(32, 32, 90);
  std::string text = "This is plain text, not a picture.\n";
  EXPECT_EQ(LoadError(std::vector<uint8_t>(text.begin(), text.end())), Number(52));
  std::string empty = LoadError({});
  EXPECT_NE(empty, "");
  EXPECT_NE(empty, Number(52));
  // Cut inside the header: the data ends before the first scan.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  std::string cutError = LoadError(cut);
  EXPECT_NE(cutError, "");
  EXPECT_NE(cutError, Number(52));
}

TEST(JpegLoad, MissingQuantisationTableIsNumber53WhenDecoding) {
  std::vector<uint8_t> data = EncodeTestPicture(32, 32, 90);
  // Drop every DQT segment.
  for (size_t at; (at = FindMarker(data, 0xDB)) != std::string::npos;) {
    size_t length = (data[at + 2] << 8) | data[at + 3];
    data.erase(data.begin() + at, data.begin() + at + 2 + length);
  }
  EXPECT_EQ(DecodeError(data), Number(53));
}

// Huffman coding spends at least a bit on every block of the first
// component, so a file of fewer bytes than an eighth of its blocks cannot
// hold its image (libjpeg would decode it from nothing at full size);
// above 2^28 pixels every image is too large. Both are refused at loading.
TEST(JpegLoad, HeaderSizesAreBoundedByTheDataAndTheLargestImage) {
  struct TCase {
    const char* Name;
    int Width, Height;
    size_t FileSize;
    std::string Error;
  } cases[] = {
      // 2048 x 2048 blocks of luminance: 2^19 bytes at least.
      {"largest for its data", 16384, 16384, size_t{1} << 19, ""},
      {"one byte short", 16384, 16384, (size_t{1} << 19) - 1, Number(JERR_INPUT_EOF)},
      {"one row above 2^28 pixels", 16384, 16385, size_t{1} << 20, "Out of memory"},
      {"a few bytes claiming 65000 x 65000", 65000, 65000, 0, Number(JERR_INPUT_EOF)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> data = EncodeTestPicture(16, 16, 90);
    size_t sof = FindMarker(data, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    data[sof + 5] = uint8_t(c.Height >> 8), data[sof + 6] = uint8_t(c.Height);
    data[sof + 7] = uint8_t(c.Width >> 8), data[sof + 8] = uint8_t(c.Width);
    if (data.size() < c.FileSize) data.resize(c.FileSize, 0);  // after the end marker
    TJPEGImage jpeg;
    TMemoryStream stream(data);
    std::string error;
    try {
      jpeg.ReadFromStream(stream);
    } catch (const Exception& e) {
      error = e.Message();
      EXPECT_EQ(dynamic_cast<const EOutOfMemory*>(&e) != nullptr, error == "Out of memory");
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(jpeg.Width(), error.empty() ? c.Width : 0);
  }
}

TEST(JpegLoad, TruncatedDataOnlyWarnsAndDecodesTheTop) {
  const int width = 64, height = 64;
  std::vector<uint8_t> data = EncodeTestPicture(width, height, 90);
  size_t scan = FindMarker(data, 0xDA);
  ASSERT_NE(scan, std::string::npos);
  data.resize(scan + (data.size() - scan) / 3);  // a third of the image data
  TJPEGImage jpeg;
  TMemoryStream stream(data);
  jpeg.ReadFromStream(stream);
  TBitmap& bitmap = jpeg.Bitmap();
  ASSERT_EQ(bitmap.Width(), width);
  ASSERT_EQ(bitmap.Height(), height);
  auto* top = static_cast<uint8_t*>(bitmap.ScanLine(1));
  EXPECT_GT(top[2], 230);  // the red block at the top survived
}

TEST(JpegLoad, DamageBeyondToleranceIsAJpegErrorWhenDecoding) {
  // A progressive file whose second scan header asks for an impossible
  // spectral range: the header is sound, the image data is not.
  TBitmap bitmap;
  FillTestPicture(bitmap, 32, 32);
  TJPEGImage source;
  source.CopyFrom(&bitmap);
  source.SetProgressiveEncoding(true);
  TMemoryStream stream;
  source.WriteToStream(stream);
  std::vector<uint8_t> data = stream.Bytes();
  size_t first = FindMarker(data, 0xDA);
  size_t second = FindMarker(data, 0xDA, first + 2);
  ASSERT_NE(second, std::string::npos);
  size_t components = data[second + 4];
  size_t ss = second + 5 + 2 * components;
  data[ss] = 70;  // Ss beyond 63
  std::string error = DecodeError(data);
  EXPECT_NE(error, "");
  EXPECT_NE(error, Number(52));
}

TEST(JpegLoad, ProgressiveFileWithEndlessScansIsRefused) {
  // Each scan is a pass over the whole image: a file made of thousands of
  // them must fail instead of keeping the decoder busy.
  TBitmap bitmap;
  FillTestPicture(bitmap, 16, 16);
  TJPEGImage source;
  source.CopyFrom(&bitmap);
  source.SetProgressiveEncoding(true);
  TMemoryStream stream;
  source.WriteToStream(stream);
  const std::vector<uint8_t> data = stream.Bytes();
  size_t last = 0;
  for (size_t at = 0; (at = FindMarker(data, 0xDA, at + 2)) != std::string::npos;) last = at;
  ASSERT_GT(last, 0u);
  auto repeated = [&](int times) {
    std::vector<uint8_t> out(data.begin(), data.end() - 2);
    for (int i = 0; i < times; ++i) out.insert(out.end(), data.begin() + last, data.end() - 2);
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
  };
  EXPECT_EQ(DecodeError(repeated(20)), "") << "a few repeated scans only warn";
  std::string error = DecodeError(repeated(600));
  EXPECT_NE(error, "");
  EXPECT_NE(error, Number(52));
}
