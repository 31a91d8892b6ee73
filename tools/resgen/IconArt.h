#pragma once
// The program's icon, drawn at any size: a blue tile with the white corner
// marks of a capture frame and an amber crosshair in the middle. Geometry is
// snapped to whole pixels so that the small sizes stay sharp.

#include "platform/resources/Icons.h"

namespace ostrane_resgen {

TIconImage DrawProgramIcon(int size);

}  // namespace ostrane_resgen
