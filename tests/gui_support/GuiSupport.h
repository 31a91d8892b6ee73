#pragma once
// Everything the end-to-end GUI tests use to drive and watch the desktop.

#include "tests/gui_support/MainFormPlaces.h"
#include "tests/gui_support/TestClipboard.h"
#include "tests/gui_support/TestDisplay.h"
#include "tests/gui_support/TestImage.h"
#include "tests/gui_support/TestPing.h"
#include "tests/gui_support/TestProcess.h"
