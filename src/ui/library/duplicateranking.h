#pragma once

#include "core/enums.h"
#include "data/entities.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One copy of a song on the duplicate detail page, with the reasons to keep it.
struct DuplicateCandidate {
    QString songId;
    QString title;
    QString album;
    qint64 playlistCount = 0;
    std::optional<QString> path;
    std::optional<QDateTime> addTime;
    QList<RateReason> reasons; // in the order they were found
};

int rateReasonWeight(RateReason reason);
// "Higher bitrate" / "比特率较高" and the others; the playlist count goes into
// the text of inPlaylist.
QString rateReasonText(RateReason reason, qint64 playlistCount, bool chinese);
// The sum of the weights of the candidate's reasons.
int candidateScore(const DuplicateCandidate &candidate);

// The songs of one group as candidates, ranked by score, highest first; equal
// scores keep the order of `songs`. The highest bit rate and the earliest year
// (0 and missing years aside) count only for the one song that has them;
// `playlistCounts` holds each song's number of playlists (a missing id is 0).
QList<DuplicateCandidate> rankDuplicateCandidates(const QList<LibrarySong> &songs,
                                                  const QHash<QString, qint64> &playlistCounts);

// The shell command that removes the candidate's file on the server machine,
// none without a path: `rm -f -- '<path>'`, each "'" of the path written as
// "'\''". The path is one argument that the shell reads as nothing but text;
// "--" keeps a leading "-" from being read as options, and without "-r" a
// folder's path removes nothing.
std::optional<QString> deleteCommandText(const DuplicateCandidate &candidate);

// The part of one command shown highlighted: positions [start, end), empty
// when the command is shown plain.
struct CommandHighlight {
    qsizetype start = 0;
    qsizetype end = 0;
    bool isEmpty() const { return start >= end; }
    bool operator==(const CommandHighlight &) const = default;
};

// What differs between the commands of a group, per command in the same
// order: the text after the prefix every command shares and before the suffix
// every command shares ("" stands for a candidate without a path, so then
// nothing is shared). Bounds never fall inside a surrogate pair.
QList<CommandHighlight> commandHighlights(const QStringList &commands);

// The badge of a group: its song count, 9 at most.
int duplicateBadgeCount(qsizetype songCount);

// "yyyy-MM-dd HH:mm:ss" in local time.
QString duplicateAddTimeText(const QDateTime &time);
