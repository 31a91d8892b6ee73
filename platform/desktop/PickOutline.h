#pragma once
// While the user points at windows across the desktop (a press held with
// the mouse captured and the hand-point cursor), an outline shows what a
// release would take at the pointer: what WindowFromPoint finds there and
// GetWindowRect measures. It follows the pointer from a thread of its own,
// with its own display connection and at most one look-up in flight; its
// windows take no input and are gone when EndPickOutline returns.

// Starts the outline; nothing when it runs already or there is no display.
void BeginPickOutline();
// Stops it; its windows are destroyed on the server when this returns.
void EndPickOutline();
