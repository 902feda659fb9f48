#pragma once

#include "data/serverrecords.h"

#include <QJsonObject>
#include <QString>

#include <exception>

// The server gives no album or artist ids: albums and artists are told apart
// by name and by their position in the answer's list, and songs refer to them
// by name. A numeric entry that is not a JSON integer fails the mapping.

// False for an entry whose "id" is absent or empty: it is left out of its list.
bool hasAudioStationId(const QJsonObject &entry);

Song songFromAudioStationJson(const QJsonObject &entry, int position);
Album albumFromAudioStationJson(const QJsonObject &entry, int position);
Artist artistFromAudioStationJson(const QJsonObject &entry, int position);
Playlist playlistFromAudioStationJson(const QJsonObject &entry, const QString &owner);

// Writes a failed request to the console: the prefix and the failure's text
// (the console sink masks every secret).
void printAudioStationConsoleLine(const QString &prefix, const std::exception &error);
