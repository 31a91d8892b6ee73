// Build-time generator of the executable's resources: the version resource
// and the icon group "MAINICON", written as one resource file stream that
// the build links into the executable's resource section.
//
//   ostrane_resgen --res OUT [--file-version A.B.C.D] [--product-version A.B.C.D]
//                  [--string-table 040904E4] [--translation 0409,04E4]
//                  [--string KEY=VALUE]... [--icon-dir DIR [--theme-size N]...]
//                  [--rc SCRIPT --ico ICON]
//
// The icon's images are PNG streams written by the program's PNG codec;
// with --icon-dir the icon is also drawn at each --theme-size (the group's
// sizes without one) and written as DIR/NxN/apps/ostrane.png, the layout of
// the desktop's icon theme. With --rc the same resources are also
// written as a resource script for windres, its icon as the file --ico.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/resgen/IconArt.h"
#include "tools/resgen/PngFrames.h"
#include "tools/resgen/ResourceScript.h"
#include "tools/resgen/ResourceWriter.h"
#include "png/PngCodec.h"

using namespace ostrane_resgen;

namespace {

constexpr int IconSizes[] = {16, 32, 48, 64, 128};
constexpr uint16_t FirstIconId = 1;
constexpr uint16_t EnglishUs = 0x0409;

struct TOptions {
  std::string ResFile;
  std::string IconDir;
  std::string ScriptFile;
  std::string IconFile;
  std::vector<int> ThemeSizes;
  TVersionResource Version;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  options.Version.Fixed.dwFileOS = VOS__WINDOWS32;
  options.Version.Fixed.dwFileType = VFT_APP;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--res") {
      options.ResFile = value;
    } else if (arg == "--icon-dir") {
      options.IconDir = value;
    } else if (arg == "--theme-size") {
      const int size = std::stoi(value);
      if (size < 1 || size > 1024) throw std::invalid_argument("--theme-size out of range: " + value);
      options.ThemeSizes.push_back(size);
    } else if (arg == "--rc") {
      options.ScriptFile = value;
    } else if (arg == "--ico") {
      options.IconFile = value;
    } else if (arg == "--file-version") {
      std::tie(options.Version.Fixed.dwFileVersionMS, options.Version.Fixed.dwFileVersionLS) = VersionWords(value);
    } else if (arg == "--product-version") {
      std::tie(options.Version.Fixed.dwProductVersionMS, options.Version.Fixed.dwProductVersionLS) =
          VersionWords(value);
    } else if (arg == "--string-table") {
      options.Version.StringTable = value;
    } else if (arg == "--translation") {
      options.Version.Language = static_cast<uint16_t>(std::stoul(value.substr(0, value.find(',')), nullptr, 16));
      options.Version.CodePage = static_cast<uint16_t>(std::stoul(value.substr(value.find(',') + 1), nullptr, 16));
    } else if (arg == "--string") {
      const size_t eq = value.find('=');
      if (eq == std::string::npos) throw std::invalid_argument("--string needs KEY=VALUE");
      options.Version.Strings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  if (options.ResFile.empty()) throw std::invalid_argument("--res is required");
  if (options.ScriptFile.empty() != options.IconFile.empty()) throw std::invalid_argument("--rc needs --ico");
  if (options.ThemeSizes.empty()) options.ThemeSizes.assign(std::begin(IconSizes), std::end(IconSizes));
  return options;
}

template <typename TSizes>
std::vector<TIconFrame> DrawIconFrames(const TSizes& sizes) {
  std::vector<TIconFrame> frames;
  for (int size : sizes) frames.push_back({size, size, 32, EncodePngIconImage(DrawProgramIcon(size))});
  return frames;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteThemeIcons(const std::string& dir, const std::vector<TIconFrame>& frames) {
  for (const TIconFrame& frame : frames) {
    const std::string size = std::to_string(frame.Width) + "x" + std::to_string(frame.Height);
    const std::filesystem::path folder = std::filesystem::path(dir) / size / "apps";
    std::filesystem::create_directories(folder);
    WriteFile((folder / "ostrane.png").string(), frame.Data);
  }
}

// The codec's start-up and shut-down around the whole run.
struct TPngCodecScope {
  TPngCodecScope() { PngCodecStartup(); }
  ~TPngCodecScope() { PngCodecShutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const TOptions options = ParseOptions(argc, argv);
    TPngCodecScope codec;
    TResourceFileWriter res;
    res.Add(TResourceId::Of(RT_VERSION), TResourceId::Of(1), EnglishUs, BuildVersionBlock(options.Version));
    const std::vector<TIconFrame> frames = DrawIconFrames(IconSizes);
    for (size_t i = 0; i < frames.size(); ++i)
      res.Add(TResourceId::Of(RT_ICON), TResourceId::Of(static_cast<uint16_t>(FirstIconId + i)), EnglishUs,
              frames[i].Data);
    res.Add(TResourceId::Of(RT_GROUP_ICON), TResourceId::Of("MAINICON"), EnglishUs,
            BuildIconGroup(frames, FirstIconId));
    WriteFile(options.ResFile, res.Bytes());
    if (!options.IconDir.empty()) WriteThemeIcons(options.IconDir, DrawIconFrames(options.ThemeSizes));
    if (!options.ScriptFile.empty()) {
      WriteFile(options.IconFile, BuildIconFile(frames));
      WriteFile(options.ScriptFile, BuildResourceScript(options.Version, options.IconFile));
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ostrane_resgen: " << e.what() << "\n";
    return 1;
  }
}
