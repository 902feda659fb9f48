#pragma once

#include "data/serverrecords.h"

#include <QString>
#include <QList>

struct XmlElement;

// Media-server items turned into the shared records. Ratings keep the server's
// 0-10 scale; 10 is the favourite mark.
Song songFromPlexTrack(const XmlElement &track);
Album albumFromPlexDirectory(const XmlElement &directory);
Artist artistFromPlexDirectory(const XmlElement &directory);
Playlist playlistFromPlexPlaylist(const XmlElement &playlist, const QString &owner);

// The line elements of a lyric stream as LRC text.
QString plexLyricToLrc(const QList<XmlElement> &lines);
