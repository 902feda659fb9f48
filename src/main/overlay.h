#pragma once

// The command-line argument that starts the desktop-lyrics overlay instance;
// the argument after it, when there is one, is the window's title.
inline constexpr const char *overlayArgument = "--desktop-lyrics-overlay";

bool isOverlayInvocation(int argc, char **argv);

// The overlay instance: only the lyric view, fed one message a line on its
// standard input, which only the main instance holds; it ends when that input
// closes. No log, no settings, no database.
int overlayMain(int argc, char **argv);
