#pragma once

#include "data/serverrecords.h"

#include <QString>
#include <QList>

#include <optional>

struct XmlElement;

// Media-server items turned into the shared records. Ratings keep the server's
// 0-10 scale; 10 is the favourite mark.
// False for an item without a "ratingKey" (or an empty one): it is left out of its list.
bool plexItemHasKey(const XmlElement &item);
// What a track of a list lacks that its row cannot do without ("ratingKey",
// "Media" or its "Part"), or none; such a track is left out of its list.
std::optional<QString> plexTrackMissingPart(const XmlElement &track);

Song songFromPlexTrack(const XmlElement &track);
Album albumFromPlexDirectory(const XmlElement &directory);
Artist artistFromPlexDirectory(const XmlElement &directory);
Playlist playlistFromPlexPlaylist(const XmlElement &playlist, const QString &owner);

// The line elements of a lyric stream as LRC text.
QString plexLyricToLrc(const QList<XmlElement> &lines);
