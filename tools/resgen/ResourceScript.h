#pragma once
// The executable's resources as a resource script, for the Windows build,
// whose resource compiler (windres) links them into the executable: the
// version resource and the icon group "MAINICON" with the same values the
// resource file stream holds.

#include <string>
#include <vector>

#include "tools/resgen/ResourceWriter.h"

namespace ostrane_resgen {

// The script: version resource 1 and MAINICON read from iconPath.
std::string BuildResourceScript(const TVersionResource& version, const std::string& iconPath);
// An icon file holding the frames in their order.
TBytes BuildIconFile(const std::vector<TIconFrame>& frames);

}  // namespace ostrane_resgen
