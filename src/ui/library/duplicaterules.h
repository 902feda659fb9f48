#pragma once

#include "data/entities.h"
#include "storage/coverkey.h"

#include <QList>
#include <QString>

// Songs of one artist whose titles match once bracketed additions, white space
// and letter case are set aside.
struct DuplicateGroup {
    QString displayTitle;     // the first song's title without its brackets, trimmed
    CoverKey cover;           // the first song's album
    QList<LibrarySong> songs; // at least two, in the order given
};

// The title every copy of a song shares: "(…)" and "（…）" runs removed (the
// shortest run each), then every white space (U+3000 included), then lower case.
QString duplicateTitleKey(const QString &title);

// The groups of two or more songs with one key, largest first; groups of one
// size stay in the order their keys first appeared.
QList<DuplicateGroup> findDuplicateGroups(const QList<LibrarySong> &songs);

// The songs whose file lies at a folder depth other than the most common ones
// ("\" counts as "/"). Nothing for 9 songs or fewer, or when every file lies
// at one depth; songs without a path are left out.
QList<LibrarySong> findUnorganizedSongs(const QList<LibrarySong> &songs);
