#pragma once

#include <QString>

// A byte count as the storage views show it: "0 B", "1023 B", "1.50 KB",
// "2 GB"; `decimals` digits after the point, units up to TB. The engine's own
// copy of the views' size text, for its log lines and the local-music sizes.
QString byteSizeText(double bytes, int decimals = 0);
