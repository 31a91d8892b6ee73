#pragma once
// The files the decode bench reads, made on the spot from the shared bench
// corpus (window screenshots, a photo, RGBA, palette, one interlaced),
// each written by libpng with its defaults and again as this program
// writes it.

#include <cstdint>
#include <string>
#include <vector>

struct TBenchFile {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

std::vector<TBenchFile> MakeBenchCorpus();
