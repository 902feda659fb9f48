#pragma once

// The command-line argument that starts the desktop-lyrics overlay instance.
inline constexpr const char *overlayArgument = "--desktop-lyrics-overlay";

bool isOverlayInvocation(int argc, char **argv);

// The overlay instance: only the lyric view, no log, no settings, no database.
int overlayMain(int argc, char **argv);
