// Encode throughput and output size of the codec against libpng set to the
// same filter (Sub) and zlib level 7 (and, for the 4K images, level 1 and
// the codec's pieced saves on 1 to 8 save workers), libpng's and libspng's defaults, and
// zlib's bare deflate of the already filtered rows; ratios are printed at
// the end. The codec's time includes the conversion from its bottom-up BGR
// buffer and alpha plane; libpng is given BGR rows (png_set_bgr) or
// interleaved RGBA prepared beforehand.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/support/AllocationMeter.h"
#include "bench/support/BenchCorpus.h"
#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "png/WorkerPool.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

using bench::TCorpusImage;
using bench::TCorpusKind;
using TBytes = std::vector<uint8_t>;

// A stream that only counts what is written, so that no encoder pays for
// a growing memory buffer.
class TCountingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    FSize += count;
    return count;
  }
  // Append only: the position is always the end.
  int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
  int64_t FSize = 0;
};

// ---- libpng

struct TLibpngSettings {
  bool Defaults;  // otherwise Sub, Level, default strategy, 65535-byte IDAT
  int Level = 7;
};

void CountBytes(png_structp png, png_bytep, png_size_t count) { *static_cast<size_t*>(png_get_io_ptr(png)) += count; }
void AppendBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
void NoFlush(png_structp) {}

// Row pointers for libpng: into the codec's own bottom-up BGR buffer for
// RGB images, into an interleaved copy for RGBA.
struct TLibpngInput {
  std::vector<png_bytep> Rows;
  TBytes Interleaved;
  int ColorType = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> Palette;
};

TLibpngInput LibpngInput(TPNGObject& png, const TCorpusImage& image) {
  TLibpngInput input;
  const int h = image.Height, w = image.Width;
  if (image.Kind == TCorpusKind::Rgba) {
    input.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    input.Interleaved.assign(image.Samples.begin(), image.Samples.end());
    for (int y = 0; y < h; ++y) input.Rows.push_back(input.Interleaved.data() + static_cast<size_t>(y) * w * 4);
    return input;
  }
  if (image.Kind == TCorpusKind::Palette) {
    input.ColorType = PNG_COLOR_TYPE_PALETTE;
    for (size_t i = 0; i + 2 < image.Palette.size(); i += 3)
      input.Palette.push_back({image.Palette[i], image.Palette[i + 1], image.Palette[i + 2]});
  }
  for (int y = 0; y < h; ++y) input.Rows.push_back(png.PixelRow(y));
  return input;
}

template <class TWrite, class TSink>
void LibpngEncode(const TCorpusImage& image, TLibpngInput& input, TLibpngSettings settings, TWrite write, TSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return;
  }
  png_set_write_fn(png, sink, write, NoFlush);
  png_set_IHDR(png, info, image.Width, image.Height, 8, input.ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!input.Palette.empty()) png_set_PLTE(png, info, input.Palette.data(), static_cast<int>(input.Palette.size()));
  if (!settings.Defaults) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, settings.Level);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, 65535);
  }
  png_write_info(png, info);
  if (input.ColorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  png_write_image(png, input.Rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

// ---- libspng, from PNG-ordered samples

size_t SpngEncode(const TCorpusImage& image) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(image.Width);
  ihdr.height = static_cast<uint32_t>(image.Height);
  ihdr.bit_depth = 8;
  ihdr.color_type = image.Kind == TCorpusKind::Rgb    ? SPNG_COLOR_TYPE_TRUECOLOR
                    : image.Kind == TCorpusKind::Rgba ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
                                                      : SPNG_COLOR_TYPE_INDEXED;
  spng_set_ihdr(ctx, &ihdr);
  if (image.Kind == TCorpusKind::Palette) {
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(image.Palette.size() / 3);
    for (uint32_t i = 0; i < plte.n_entries; ++i)
      plte.entries[i] = {image.Palette[3 * i], image.Palette[3 * i + 1], image.Palette[3 * i + 2], 0};
    spng_set_plte(ctx, &plte);
  }
  spng_encode_image(ctx, image.Samples.data(), image.Samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t length = 0;
  int error = 0;
  void* out = spng_get_png_buffer(ctx, &length, &error);
  free(out);
  spng_ctx_free(ctx);
  return length;
}

// ---- Bare deflate of the Sub-filtered rows

TBytes SubFilteredRows(const TCorpusImage& image) {
  const size_t rowBytes = static_cast<size_t>(image.Width) * image.Channels();
  const size_t stride = static_cast<size_t>(image.Channels());
  TBytes rows;
  rows.reserve((rowBytes + 1) * image.Height);
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* row = image.Row(y);
    rows.push_back(1);
    for (size_t i = 0; i < rowBytes; ++i)
      rows.push_back(static_cast<uint8_t>(row[i] - (i >= stride ? row[i - stride] : 0)));
  }
  return rows;
}

size_t BareDeflate(const TBytes& filtered, TBytes& out) {
  z_stream z{};
  deflateInit(&z, 7);
  z.next_in = const_cast<Bytef*>(filtered.data());
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

// ---- The codec's own objects, made once per image

// The corpus image through libpng (fast level), loaded by the codec, so
// its buffer is the one a loaded file has.
std::unique_ptr<TPNGObject> CodecImage(const TCorpusImage& image) {
  TLibpngInput input;
  input.ColorType = image.Kind == TCorpusKind::Rgb    ? PNG_COLOR_TYPE_RGB
                    : image.Kind == TCorpusKind::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA
                                                      : PNG_COLOR_TYPE_PALETTE;
  for (size_t i = 0; i + 2 < image.Palette.size(); i += 3)
    input.Palette.push_back({image.Palette[i], image.Palette[i + 1], image.Palette[i + 2]});
  for (int y = 0; y < image.Height; ++y) input.Rows.push_back(const_cast<png_bytep>(image.Row(y)));
  TBytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, AppendBytes, NoFlush);
  png_set_IHDR(png, info, image.Width, image.Height, 8, input.ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!input.Palette.empty()) png_set_PLTE(png, info, input.Palette.data(), static_cast<int>(input.Palette.size()));
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, input.Rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  auto object = std::make_unique<TPNGObject>();
  TMemoryStream stream(std::move(file));
  object->ReadFromStream(stream);
  return object;
}

struct TBenchImage {
  TCorpusImage Corpus;
  std::unique_ptr<TPNGObject> Codec;
  TLibpngInput Libpng;
  TBytes Filtered;
};

std::vector<TBenchImage>& Images() {
  static std::vector<TBenchImage> images;
  return images;
}

// ---- The benchmarks

// Saves the codec's image with the given settings; pieceBytes 0 writes one
// zlib stream, as small images are always written.
void CodecSaves(benchmark::State& state, TBenchImage* image, TFilterSet filters, uint8_t level, uint32_t pieceBytes) {
  image->Codec->SetFilters(filters);
  image->Codec->SetCompressionLevel(level);
  image->Codec->SetDeflatePieceBytes(pieceBytes);
  int64_t bytes = 0;
  for (auto _ : state) {
    TCountingStream out;
    image->Codec->WriteToStream(out);
    bytes = out.FSize;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image->Corpus.Samples.size()));
}

void CodecEncode(benchmark::State& state, TBenchImage* image, TFilterSet filters, uint8_t level) {
  CodecSaves(state, image, filters, level, 0);
}

// The default save of a large image: Sub, deflated in pieces on threads
// save workers.
void CodecPiecesEncode(benchmark::State& state, TBenchImage* image, uint8_t level, int threads) {
  SetSaveWorkerCount(threads);
  CodecSaves(state, image, FilterBit(TFilter::pfSub), level, DefaultDeflatePieceBytes);
}

void LibpngBench(benchmark::State& state, TBenchImage* image, TLibpngSettings settings) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    LibpngEncode(image->Corpus, image->Libpng, settings, CountBytes, &bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image->Corpus.Samples.size()));
}

void SpngBench(benchmark::State& state, TBenchImage* image) {
  size_t bytes = 0;
  for (auto _ : state) bytes = SpngEncode(image->Corpus);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image->Corpus.Samples.size()));
}

void DeflateBench(benchmark::State& state, TBenchImage* image) {
  TBytes out(compressBound(image->Filtered.size()));
  size_t bytes = 0;
  for (auto _ : state) bytes = BareDeflate(image->Filtered, out);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image->Corpus.Samples.size()));
}

// Peak heap of one save of an image of the given height (same width): the
// encoder's own memory must not grow with it.
void EncoderHeap(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const TCorpusImage image = bench::MakeScreenshot(1920, height, 11);
  std::unique_ptr<TPNGObject> png = CodecImage(image);
  int64_t peak = 0;
  for (auto _ : state) {
    TCountingStream out;
    TAllocationMeter meter;
    png->WriteToStream(out);
    peak = static_cast<int64_t>(meter.PeakBytes());
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["pixel_buffer_bytes"] = static_cast<double>(png->HeaderChunk().RowBytes()) * height;
}

// ---- Ratios after the run

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the medians count, otherwise the single run.
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      const std::string name = run.run_name.function_name;
      Times[name] = run.GetAdjustedRealTime();
      auto bytes = run.counters.find("bytes");
      if (bytes != run.counters.end()) Sizes[name] = bytes->second;
    }
  }
  std::map<std::string, double> Times, Sizes;
};

void PrintRatios(const TRatioReporter& r) {
  auto ratio = [](const std::map<std::string, double>& m, const std::string& a, const std::string& b) {
    auto ia = m.find(a), ib = m.find(b);
    return ia == m.end() || ib == m.end() || ib->second == 0 ? 0.0 : ia->second / ib->second;
  };
  auto at = [](const std::map<std::string, double>& m, const std::string& key) {
    auto i = m.find(key);
    return i == m.end() ? 0.0 : i->second;
  };
  std::printf("\n%-24s %11s %10s %11s %11s %11s %11s %11s\n", "image", "t/libpngSub", "t/deflate", "choice/Sub",
              "t all/Sub", "t/libpngDef", "t/spngDef", "size/libSub");
  for (const TBenchImage& image : Images()) {
    const std::string n = image.Corpus.Name;
    const double sub = at(r.Times, "codec Sub/" + n);
    const double choice = at(r.Times, "codec all filters level 0/" + n) - at(r.Times, "codec Sub level 0/" + n);
    std::printf("%-24s %11.3f %10.3f %11.3f %11.3f %11.3f %11.3f %11.3f\n", n.c_str(),
                ratio(r.Times, "codec Sub/" + n, "libpng Sub level 7/" + n),
                ratio(r.Times, "codec Sub/" + n, "bare deflate level 7/" + n), sub > 0 ? choice / sub : 0.0,
                ratio(r.Times, "codec all filters/" + n, "codec Sub/" + n),
                ratio(r.Times, "codec Sub/" + n, "libpng defaults/" + n),
                ratio(r.Times, "codec Sub/" + n, "libspng defaults/" + n),
                ratio(r.Sizes, "codec Sub/" + n, "libpng Sub level 7/" + n));
  }
  std::printf(
      "t/libpngSub, t/deflate, t/libpngDef, t/spngDef: time of the codec's default save (Sub, level 7) over the\n"
      "  peer's; choice/Sub: the extra time of choosing among all five filters (the level-0 difference) over\n"
      "  that save; t all/Sub: the whole save with all five allowed over Sub alone, deflate's time on the\n"
      "  differently filtered data included; size/libSub: output bytes against libpng with the same settings.\n");
}

// The pieced saves of the 4K images against libpng at the same level and
// filter, and their size against one stream.
void PrintPieces(const TRatioReporter& r) {
  auto at = [](const std::map<std::string, double>& m, const std::string& key) {
    auto i = m.find(key);
    return i == m.end() ? 0.0 : i->second;
  };
  std::printf("\n%-32s %5s %9s %9s %8s %8s %8s %8s %12s %13s\n", "image", "level", "libpng ms", "one ms", "1 thr",
              "2 thr", "4 thr", "8 thr", "libpng/4thr", "size 4thr/one");
  for (const TBenchImage& image : Images())
    for (int level : {7, 1}) {
      const std::string n = image.Corpus.Name, l = " level " + std::to_string(level) + "/";
      const double four = at(r.Times, "codec pieces 4 threads" + l + n);
      if (four == 0) continue;
      std::printf("%-32s %5d %9.1f %9.1f %8.1f %8.1f %8.1f %8.1f %12.2f %13.4f\n", n.c_str(), level,
                  at(r.Times, "libpng Sub" + l + n), at(r.Times, "codec one stream" + l + n),
                  at(r.Times, "codec pieces 1 threads" + l + n), at(r.Times, "codec pieces 2 threads" + l + n), four,
                  at(r.Times, "codec pieces 8 threads" + l + n), at(r.Times, "libpng Sub" + l + n) / four,
                  at(r.Sizes, "codec pieces 4 threads" + l + n) / at(r.Sizes, "codec one stream" + l + n));
    }
  std::printf(
      "one: the codec's single stream; N thr: deflated in pieces on N save workers (Sub filter throughout);\n"
      "  libpng/4thr: libpng's time over the pieced save on 4 workers.\n");
}

// Whether the codec's single IDAT stream is libpng's with the same settings.
void PrintSameBytes() {
  for (TBenchImage& image : Images()) {
    TMemoryStream codec;
    image.Codec->SetFilters(FilterBit(TFilter::pfSub));
    image.Codec->SetCompressionLevel(7);
    image.Codec->SetDeflatePieceBytes(0);
    image.Codec->WriteToStream(codec);
    TBytes libpng;
    LibpngEncode(image.Corpus, image.Libpng, {false}, AppendBytes, &libpng);
    auto idat = [](const TBytes& file) {
      TBytes joined;
      for (size_t p = 8; p + 12 <= file.size();) {
        const uint32_t n = (uint32_t{file[p]} << 24) | (file[p + 1] << 16) | (file[p + 2] << 8) | file[p + 3];
        if (std::memcmp(&file[p + 4], "IDAT", 4) == 0) joined.insert(joined.end(), &file[p + 8], &file[p + 8] + n);
        p += 12 + n;
      }
      return joined;
    };
    std::printf("%-28s image data %s libpng's (Sub, level 7)\n", image.Corpus.Name.c_str(),
                idat(codec.Bytes()) == idat(libpng) ? "identical to" : "DIFFERS from");
  }
}

}  // namespace

int main(int argc, char** argv) {
  PngCodecStartup();
  for (TCorpusImage& corpus : bench::MakeCorpus()) {
    TBenchImage image;
    image.Codec = CodecImage(corpus);
    image.Libpng = LibpngInput(*image.Codec, corpus);
    image.Filtered = SubFilteredRows(corpus);
    image.Corpus = std::move(corpus);
    Images().push_back(std::move(image));
  }
  for (TBenchImage& image : Images()) {
    const std::string& n = image.Corpus.Name;
    TBenchImage* p = &image;
    benchmark::RegisterBenchmark(("codec Sub/" + n).c_str(), CodecEncode, p, FilterBit(TFilter::pfSub), 7)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("codec all filters/" + n).c_str(), CodecEncode, p, TFilterSet{0x1F}, 7)
        ->Unit(benchmark::kMillisecond);
    // Stored (level 0) data costs the same whatever the filters made of it,
    // so the difference of these two is the filter choice alone.
    benchmark::RegisterBenchmark(("codec Sub level 0/" + n).c_str(), CodecEncode, p, FilterBit(TFilter::pfSub), 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("codec all filters level 0/" + n).c_str(), CodecEncode, p, TFilterSet{0x1F}, 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("libpng Sub level 7/" + n).c_str(), LibpngBench, p, TLibpngSettings{false})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bare deflate level 7/" + n).c_str(), DeflateBench, p)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("libpng defaults/" + n).c_str(), LibpngBench, p, TLibpngSettings{true})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("libspng defaults/" + n).c_str(), SpngBench, p)->Unit(benchmark::kMillisecond);
    if (image.Corpus.Width < 3840) continue;
    for (uint8_t level : {7, 1}) {
      const std::string l = " level " + std::to_string(level) + "/";
      benchmark::RegisterBenchmark(("libpng Sub" + l + n).c_str(), LibpngBench, p, TLibpngSettings{false, level})
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("codec one stream" + l + n).c_str(), CodecEncode, p, FilterBit(TFilter::pfSub),
                                   level)
          ->Unit(benchmark::kMillisecond);
      for (int threads : {1, 2, 4, 8})
        benchmark::RegisterBenchmark(("codec pieces " + std::to_string(threads) + " threads" + l + n).c_str(),
                                     CodecPiecesEncode, p, level, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("codec heap of one save, 1920 wide", EncoderHeap)
      ->Arg(1080)
      ->Arg(4320)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSameBytes();
  PrintRatios(reporter);
  PrintPieces(reporter);
  benchmark::Shutdown();
  Images().clear();
  PngCodecShutdown();
  return 0;
}
