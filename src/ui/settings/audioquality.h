#pragma once

#include "core/enums.h"
#include "core/settingsgroups.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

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

// Whether the server kind can transcode to AAC: the Subsonic-style servers
// and Jellyfin/Emby do; Audio Station and Plex are not asked for it.
bool aacTranscodeOffered(MusicServerType serverType);
// Only Navidrome is asked to finish its transcoding before playback starts.
bool waitForTranscodeOffered(MusicServerType serverType);

// The automatic-download choices after a switch: on adds the key once; off
// removes every copy of it. Other keys, those of song lists gone meanwhile
// included, stay where they are.
QStringList toggledAutoDownloadKeys(QStringList keys, const QString &key, bool on);

// The transfer settings as held; their defaults while the settings are not
// loaded (a page made before start-up read them), when nothing is stored.
const TransformSettings &heldTransformSettings();
// Changes the held group and saves it whole; nothing before the load.
void changeTransformSettings(const std::function<void(TransformSettings &)> &edit);
