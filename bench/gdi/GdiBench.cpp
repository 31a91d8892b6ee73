// 1:1 transfers of a 3840x2160 24-bit image, and a white fill of a 32-bit
// one, against a plain memcpy of the same bytes. The ratios are printed
// after the run; expected within 2x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

constexpr int Width = 3840, Height = 2160;

BITMAPINFO Info24() {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = Height;
  info.bmiHeader.biBitCount = 24;
  return info;
}

// A memory context with a 24-bit section of the image's size, filled with
// a pattern so that no page stays untouched.
struct TImage {
  HDC Dc = CreateCompatibleDC(HDC{});
  HBITMAP Bitmap;
  HGDIOBJ Previous;
  uint8_t* Bits = nullptr;
  TImage() {
    BITMAPINFO info = Info24();
    void* bits = nullptr;
    Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
    Bits = static_cast<uint8_t*>(bits);
    Previous = SelectObject(Dc, Bitmap);
    for (size_t i = 0; i < Bytes(); ++i) Bits[i] = static_cast<uint8_t>(i * 31);
  }
  ~TImage() {
    SelectObject(Dc, Previous);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  static size_t Bytes() { return DibRowBytes(Width, 24) * Height; }
};

void BM_Memcpy(benchmark::State& state) {
  TImage source, dest;
  for (auto _ : state) {
    std::memcpy(dest.Bits, source.Bits, TImage::Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TImage::Bytes());
}

void BM_BitBlt(benchmark::State& state) {
  TImage source, dest;
  for (auto _ : state) {
    BitBlt(dest.Dc, 0, 0, Width, Height, source.Dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TImage::Bytes());
}

void BM_StretchDIBits(benchmark::State& state) {
  TImage source, dest;
  BITMAPINFO info = Info24();
  SetStretchBltMode(dest.Dc, COLORONCOLOR);
  for (auto _ : state) {
    StretchDIBits(dest.Dc, 0, 0, Width, Height, 0, 0, Width, Height, source.Bits, &info, DIB_RGB_COLORS, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TImage::Bytes());
}

// The capture's white fill of its 32-bit bitmap before the copy.
void BM_FillRect32(benchmark::State& state) {
  BITMAPINFO info = Info24();
  info.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(HDC{});
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, Width, Height};
  for (auto _ : state) {
    FillRect(dc, &all, white);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{Width} * Height * 4);
  DeleteObject(white);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRect32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitBlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchDIBits)->Unit(benchmark::kMillisecond);

// Collects the real time per iteration of each run for the ratio lines.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) FTimes.push_back({run.benchmark_name(), run.GetAdjustedRealTime()});
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    double memcpyTime = 0;
    for (const auto& [name, time] : FTimes) {
      if (name.find("Memcpy") != std::string::npos) memcpyTime = time;
    }
    if (memcpyTime <= 0) return;
    for (const auto& [name, time] : FTimes) {
      if (name.find("Memcpy") != std::string::npos) continue;
      std::printf("%s / memcpy = %.2fx (expected within 2x)\n", name.c_str(), time / memcpyTime);
    }
  }

 private:
  std::vector<std::pair<std::string, double>> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
