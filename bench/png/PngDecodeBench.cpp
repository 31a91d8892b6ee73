// Decode time of this codec against libpng, libspng, lodepng and stb_image,
// measured round-robin: every iteration decodes the file once with each
// decoder in turn, so all five see the same machine state. Counters give each
// decoder's milliseconds (ours also through the streaming inflater alone)
// and our time as a ratio of each peer's (below 1: faster), and the heap
// the decoder needs beyond the pixel buffer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "PeerDecoders.h"
#include "bench/png/BenchFiles.h"
#include "bench/support/AllocationMeter.h"
#include "platform/base/Streams.h"
#include "png/PngCodec.h"
#include "png/PngObject.h"
#include "png/chunks/ChunkIHDR.h"

namespace {

// wholeLimit 0: through the streaming inflater alone, as before the
// whole-buffer one.
void DecodeWithOstrane(const std::vector<uint8_t>& file, uint64_t wholeLimit = DefaultWholeInflateLimit) {
  TPNGObject png;
  png.SetWholeInflateLimit(wholeLimit);
  TByteViewStream in(file.data(), int64_t(file.size()));
  png.ReadFromStream(in);
  benchmark::DoNotOptimize(png.HeaderChunk().Pixels());
}

// Heap bytes beyond the pixel rows and planes while our decoder runs.
double ExtraDecodeKiB(const std::vector<uint8_t>& file) {
  TPNGObject png;
  TByteViewStream in(file.data(), int64_t(file.size()));
  uint64_t peak = 0;
  {
    TAllocationMeter meter;
    png.ReadFromStream(in);
    peak = meter.PeakBytes();
  }
  const TChunkIHDR& h = png.HeaderChunk();
  const uint64_t rows = uint64_t(h.RowBytes()) * h.Header().Height;
  const uint64_t buffer =
      rows + (h.AlphaPlane() ? uint64_t(h.Header().Width) * h.Header().Height : 0) + (h.LowBytes() ? rows : 0);
  return (double(peak) - double(buffer)) / 1024.0;
}

double Milliseconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void DecodeRoundRobin(benchmark::State& state, const TBenchFile* file) {
  double ours = 0, streamed = 0, libpng = 0, spng = 0, lodepng = 0, stb = 0;
  bool peersOk = true;
  for (auto _ : state) {
    ours += Milliseconds([&] { DecodeWithOstrane(file->Bytes); });
    streamed += Milliseconds([&] { DecodeWithOstrane(file->Bytes, 0); });
    libpng += Milliseconds([&] {
      TPixels pixels;
      peersOk &= DecodeWithLibpng(file->Bytes, pixels);
    });
    spng += Milliseconds([&] {
      TPixels pixels;
      peersOk &= DecodeWithSpng(file->Bytes, pixels);
    });
    lodepng += Milliseconds([&] {
      TPixels pixels;
      peersOk &= DecodeWithLodepng(file->Bytes, pixels);
    });
    stb += Milliseconds([&] {
      TPixels pixels;
      peersOk &= DecodeWithStb(file->Bytes, pixels);
    });
  }
  if (!peersOk) state.SkipWithError("a peer refused the file");
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["streamed_ms"] = streamed / n;
  state.counters["libpng_ms"] = libpng / n;
  state.counters["spng_ms"] = spng / n;
  state.counters["lodepng_ms"] = lodepng / n;
  state.counters["stb_ms"] = stb / n;
  state.counters["vs_streamed"] = ours / streamed;
  state.counters["vs_libpng"] = ours / libpng;
  state.counters["vs_spng"] = ours / spng;
  state.counters["vs_lodepng"] = ours / lodepng;
  state.counters["vs_stb"] = ours / stb;
  state.counters["extra_KiB"] = ExtraDecodeKiB(file->Bytes);
  state.counters["file_KiB"] = double(file->Bytes.size()) / 1024.0;
}

// --corpus_out=DIR also writes the generated files there, to look at or to
// profile one decoder alone.
void WriteCorpus(int argc, char** argv, const std::vector<TBenchFile>& corpus) {
  const std::string flag = "--corpus_out=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) != 0) continue;
    for (const TBenchFile& file : corpus) {
      std::string name = file.Name;
      std::replace(name.begin(), name.end(), '/', '-');
      TMemoryStream(file.Bytes).SaveToFile(arg.substr(flag.size()) + "/" + name + ".png");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  PngCodecStartup();
  const std::vector<TBenchFile> corpus = MakeBenchCorpus();
  WriteCorpus(argc, argv, corpus);
  for (const TBenchFile& file : corpus)
    benchmark::RegisterBenchmark(("Decode/" + file.Name).c_str(), DecodeRoundRobin, &file)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PngCodecShutdown();
  return 0;
}
