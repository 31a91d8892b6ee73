#pragma once
// Codec start-up and shut-down, called by the program in a known order:
// start-up before any PNG object exists, shut-down after the last is gone.

// Empty registry, CRC table flag cleared, the ten standard chunk classes
// registered, TPNGObject registered with TPicture as "PNG".
void PngCodecStartup();
// TPNGObject unregistered from TPicture, chunk classes released.
void PngCodecShutdown();
