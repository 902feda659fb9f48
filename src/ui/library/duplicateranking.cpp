/*
 * Decides which copy of a song is most worth keeping and prepares the texts shown for it. Ranking
 * compares all songs of a group first, then gives each its reasons, whose weights add up to the
 * score that sorts the list. The command of each candidate is built on its own, while the
 * highlights need all commands at once, as they mark what differs between them. The functions hold
 * no state.
 */
#include "duplicateranking.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// A copy that is starred and in a playlist scores 2 + 1 = 3 and so beats one that only has the
// highest bit rate, at 2. With all five reasons the score is 8.
int rateReasonWeight(RateReason reason)
{
    switch (reason) {
    case RateReason::maxBitrate:
    case RateReason::loved:
    case RateReason::sameAlbumName:
        return 2;
    case RateReason::earliestReleaseDate:
    case RateReason::inPlaylist:
        return 1;
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new reason is not handled above.
    return 0;
}

QString rateReasonText(RateReason reason, qint64 playlistCount, bool chinese)
{
    switch (reason) {
    case RateReason::maxBitrate:
        return chinese ? u"比特率较高"_s : u"Higher bitrate"_s;
    case RateReason::earliestReleaseDate:
        return chinese ? u"发行时间较早"_s : u"Earlier release date"_s;
    case RateReason::loved:
        return chinese ? u"已收藏"_s : u"Starred"_s;
    case RateReason::inPlaylist:
        return chinese ? u"已加入"_s + QString::number(playlistCount) + u"个歌单"_s
                       : u"Added to "_s + QString::number(playlistCount) + u" playlists"_s;
    case RateReason::sameAlbumName:
        return chinese ? u"与专辑名相同"_s : u"Same as album name"_s;
    }
    return QString();
}

int candidateScore(const DuplicateCandidate &candidate)
{
    int score = 0;
    for (RateReason reason : candidate.reasons)
        score += rateReasonWeight(reason);
    return score;
}

QList<DuplicateCandidate> rankDuplicateCandidates(const QList<LibrarySong> &songs,
                                                  const QHash<QString, qint64> &playlistCounts)
{
    // First pass: the highest bit rate and the earliest year, with who reached
    // each first and how many share it.
    int maxBitrate = -1;
    qsizetype maxBitrateFirst = -1;
    int maxBitrateCount = 0;
    int minYear = 0;
    qsizetype minYearFirst = -1;
    int minYearCount = 0;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LibrarySong &song = songs[i];
        if (song.bitRate > maxBitrate) {
            maxBitrate = song.bitRate;
            maxBitrateFirst = i;
            // A new maximum starts the count again. For 128, 320, 320 the count ends at 2, so no
            // song gets the reason; for 128, 320 it ends at 1 and the second song gets it.
            maxBitrateCount = 1;
        } else if (song.bitRate == maxBitrate) {
            ++maxBitrateCount;
        }
        const int year = song.year.value_or(0);
        if (year == 0)
            continue;
        // A negative index means no year has been seen yet, so the initial minYear of 0 is never
        // compared with a real one. Years 0, 1999, 1987 end with 1987 at index 2.
        if (minYearFirst < 0 || year < minYear) {
            minYear = year;
            minYearFirst = i;
            minYearCount = 1;
        } else if (year == minYear) {
            ++minYearCount;
        }
    }

    QList<DuplicateCandidate> candidates;
    candidates.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LibrarySong &song = songs[i];
        DuplicateCandidate c;
        c.songId = song.id;
        c.title = song.title;
        c.album = song.album;
        c.playlistCount = playlistCounts.value(song.id, 0);
        c.path = song.path;
        c.addTime = song.createTime;
        // The order of these checks is the order in which the reasons appear on the card.
        if (i == maxBitrateFirst && maxBitrateCount == 1)
            c.reasons << RateReason::maxBitrate;
        if (song.starred)
            c.reasons << RateReason::loved;
        // An exact comparison: a difference in letter case or a bracketed addition is enough to
        // miss it.
        if (song.title == song.album)
            c.reasons << RateReason::sameAlbumName;
        if (i == minYearFirst && minYearCount == 1)
            c.reasons << RateReason::earliestReleaseDate;
        if (c.playlistCount > 0)
            c.reasons << RateReason::inPlaylist;
        candidates << std::move(c);
    }
    // Stable, so scores 3, 2, 3 give the songs at 0, 2, 1.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DuplicateCandidate &a, const DuplicateCandidate &b) {
                         return candidateScore(a) > candidateScore(b);
                     });
    return candidates;
}

std::optional<QString> deleteCommandText(const DuplicateCandidate &candidate)
{
    if (!candidate.path)
        return std::nullopt;
    QString quoted = *candidate.path;
    // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
    // quote and opens it again: /m/Don't.mp3 becomes '/m/Don'\''t.mp3'.
    quoted.replace(u'\'', u"'\\''"_s);
    return u"rm -f -- '"_s + quoted + u'\'';
}

// For "rm -f -- '/a/x.mp3'" and "rm -f -- '/b/x.mp3'" the shared prefix has 11 characters and the
// shared suffix 7. Each command has 19, so the highlight is [11, 12), the one folder letter.
QList<CommandHighlight> commandHighlights(const QStringList &commands)
{
    QList<CommandHighlight> highlights;
    if (commands.isEmpty())
        return highlights;
    // Bounds both scans, so that at() stays inside even the shortest command. One empty command
    // makes it 0, and the others are then highlighted whole.
    qsizetype shortest = commands.first().size();
    for (const QString &command : commands)
        shortest = std::min(shortest, command.size());

    qsizetype prefix = 0;
    while (prefix < shortest) {
        const QChar c = commands.first().at(prefix);
        if (!std::all_of(commands.begin(), commands.end(),
                         [&](const QString &command) { return command.at(prefix) == c; }))
            break;
        ++prefix;
    }
    // Counted from each command's own end, since the lengths may differ. The scan does not stop at
    // the prefix, so the two can overlap.
    qsizetype suffix = 0;
    while (suffix < shortest) {
        const QString &first = commands.first();
        const QChar c = first.at(first.size() - 1 - suffix);
        if (!std::all_of(commands.begin(), commands.end(), [&](const QString &command) {
                return command.at(command.size() - 1 - suffix) == c;
            }))
            break;
        ++suffix;
    }

    for (const QString &command : commands) {
        qsizetype start = prefix;
        qsizetype end = command.size() - suffix;
        // Whole code points: an emoji that differs only in its second half is
        // highlighted whole, never split.
        if (start > 0 && start < command.size() && command.at(start).isLowSurrogate() &&
            command.at(start - 1).isHighSurrogate())
            --start;
        if (end > 0 && end < command.size() && command.at(end).isLowSurrogate() &&
            command.at(end - 1).isHighSurrogate())
            ++end;
        // Identical or overlapping commands give start >= end; these become the default 0, 0, so
        // no reversed range gets out.
        highlights << (start < end ? CommandHighlight{start, end} : CommandHighlight{});
    }
    return highlights;
}

int duplicateBadgeCount(qsizetype songCount)
{
    // The type is spelled out because the literal 9 is an int and std::min needs both arguments
    // alike.
    return int(std::min<qsizetype>(songCount, 9));
}

QString duplicateAddTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}
