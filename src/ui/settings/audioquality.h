#pragma once

#include "core/enums.h"

#include <QList>
#include <QString>
#include <QVariantList>

// The fixed rank that orders every list of qualities, highest first.
int audioQualityRank(AudioQuality quality);

// The qualities offered for a server of that kind, highest rank first:
// origin, high, higher, standard, low; on Audio Station, which does not
// transcode to a bit rate, origin and unknown.
QList<AudioQuality> audioQualityMenuItems(MusicServerType serverType);
// The same for the current server (a Subsonic-style list without one).
QList<AudioQuality> audioQualityMenuItems();

// "Lossless (No transcoding)" / "无损（不转码）" and the other labels.
QString audioQualityLabel(AudioQuality quality, bool chinese);

// The current server's qualities as menu rows {quality, label, selected},
// with `current` selected.
QVariantList audioQualityMenuEntries(AudioQuality current);
