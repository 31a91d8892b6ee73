#pragma once
// The screenshot tools the capture is measured against, run as from a
// hotkey: from the command's start until the PNG of the whole screen, or of
// one area of it, is on disk and the command has ended.

#include <optional>
#include <string>
#include <vector>

namespace CaptureBench {

struct TPeer {
  std::string Name;
  std::vector<std::string> Command;  // the output file's path is appended
};

// An area of the screen in root coordinates.
struct TArea {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// scrot, maim and ImageMagick's import, those of them that are installed.
std::vector<TPeer> InstalledPeers();
// One run in milliseconds; nothing when the command failed or wrote no PNG.
// With an area, the tool takes only that (as it would a window there).
std::optional<double> RunPeerMs(const TPeer& peer, const std::string& outputPath,
                                const std::optional<TArea>& area = std::nullopt);

}  // namespace CaptureBench
