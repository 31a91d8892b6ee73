#pragma once
// The screenshot tools the capture is measured against, run as from a
// hotkey: from the command's start until the PNG of the whole screen is on
// disk and the command has ended.

#include <optional>
#include <string>
#include <vector>

namespace CaptureBench {

struct TPeer {
  std::string Name;
  std::vector<std::string> Command;  // the output file's path is appended
};

// scrot, maim and ImageMagick's import, those of them that are installed.
std::vector<TPeer> InstalledPeers();
// One run in milliseconds; nothing when the command failed or wrote no PNG.
std::optional<double> RunPeerMs(const TPeer& peer, const std::string& outputPath);

}  // namespace CaptureBench
