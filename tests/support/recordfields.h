/*
 * Turns server records into lists of "name=value" strings. The text() overloads format one value
 * according to its type, RECORD_FIELD joins that to the field's name, and the of() overloads list
 * a record's fields in a fixed order, so two lists can be compared index by index. A field added
 * to a record takes part in comparisons once it is listed in its of().
 */
#pragma once

#include "data/serverrecords.h"

#include <QStringList>

// Every field of a record as "name=value", so that two records compare field
// by field and a difference names its field.
namespace RecordFields {

inline QString text(const std::optional<QString> &v)
{
    // The quotes keep an empty string (\"\") and the word "null" in quotes apart from an absent
    // value, which is a bare null.
    return v ? u'"' + *v + u'"' : QStringLiteral("null");
}
inline QString text(const QString &v)
{
    // The explicit optional selects the overload above; a plain string is thus always quoted, even
    // a null QString.
    return text(std::optional<QString>(v));
}
inline QString text(const QDateTime &v)
{
    // The ISO text of a local time carries no zone, so the kind of time is spelled out: a UTC time
    // ends in "Z other", a local one in " local".
    return v.isValid() ? v.toString(Qt::ISODateWithMs) + (v.timeSpec() == Qt::LocalTime
                                                              ? QStringLiteral(" local")
                                                              : QStringLiteral(" other"))
                       : QStringLiteral("null");
}
inline QString text(const std::optional<QDateTime> &v)
{
    // An absent time and a present but invalid one both read null.
    return v ? text(*v) : QStringLiteral("null");
}
// Serves the optional numbers. For optional strings and times the non-template overloads match
// equally well and therefore win.
template <typename N> QString text(const std::optional<N> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}
inline QString text(const QStringList &v)
{
    // The items "a" and "b" read [a|b], and an empty list reads [].
    return u'[' + v.join(u'|') + u']';
}
inline QString text(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString text(int v)
{
    return QString::number(v);
}
inline QString text(qint64 v)
{
    return QString::number(v);
}
inline QString text(double v)
{
    // QString::number keeps six significant digits by default, so 0.1234567 reads 0.123457 and a
    // smaller difference does not show. Optional doubles are formatted alike.
    return QString::number(v);
}

// The field's name is used both as text and as the member: with an id of 7, RECORD_FIELD(s, id)
// gives id="7". The name is undefined again below so that it does not leak into the files that
// include this one.
#define RECORD_FIELD(record, name) (QStringLiteral(#name "=") + RecordFields::text(record.name))

inline QStringList of(const Song &s)
{
    return {RECORD_FIELD(s, id),           RECORD_FIELD(s, title),
            RECORD_FIELD(s, album),        RECORD_FIELD(s, artists),
            RECORD_FIELD(s, albumArtists), RECORD_FIELD(s, discNumber),
            RECORD_FIELD(s, discSubtitle), RECORD_FIELD(s, track),
            RECORD_FIELD(s, year),         RECORD_FIELD(s, coverArtId),
            RECORD_FIELD(s, size),         RECORD_FIELD(s, contentType),
            RECORD_FIELD(s, suffix),       RECORD_FIELD(s, starred),
            RECORD_FIELD(s, duration),     RECORD_FIELD(s, bitRate),
            RECORD_FIELD(s, path),         RECORD_FIELD(s, playCount),
            RECORD_FIELD(s, createTime),   RECORD_FIELD(s, albumId),
            RECORD_FIELD(s, artistIds),    RECORD_FIELD(s, albumArtistIds),
            RECORD_FIELD(s, type),         RECORD_FIELD(s, lastPlayTime),
            RECORD_FIELD(s, lyric),        RECORD_FIELD(s, rating),
            RECORD_FIELD(s, titleAlpha),   RECORD_FIELD(s, artistAlpha),
            RECORD_FIELD(s, albumAlpha),   RECORD_FIELD(s, removeId),
            RECORD_FIELD(s, albumPeak),    RECORD_FIELD(s, trackPeak),
            RECORD_FIELD(s, albumGain),    RECORD_FIELD(s, trackGain),
            RECORD_FIELD(s, mediaSourceId)};
}

inline QStringList of(const Album &a)
{
    return {
        RECORD_FIELD(a, id),           RECORD_FIELD(a, title),      RECORD_FIELD(a, artists),
        RECORD_FIELD(a, albumArtists), RECORD_FIELD(a, year),       RECORD_FIELD(a, coverArtId),
        RECORD_FIELD(a, rating),       RECORD_FIELD(a, starred),    RECORD_FIELD(a, duration),
        RECORD_FIELD(a, createdTime),  RECORD_FIELD(a, artistIds),  RECORD_FIELD(a, albumArtistIds),
        RECORD_FIELD(a, songCount),    RECORD_FIELD(a, titleAlpha), RECORD_FIELD(a, artistAlpha)};
}

inline QStringList of(const Artist &a)
{
    QStringList out = {
        RECORD_FIELD(a, id),         RECORD_FIELD(a, name),      RECORD_FIELD(a, biography),
        RECORD_FIELD(a, albumCount), RECORD_FIELD(a, songCount), RECORD_FIELD(a, playCount),
        RECORD_FIELD(a, rating),     RECORD_FIELD(a, size),      RECORD_FIELD(a, artistImageUrl),
        RECORD_FIELD(a, indexType),  RECORD_FIELD(a, playDate),  RECORD_FIELD(a, starred)};
    // Each similar artist becomes one more entry holding all of its own fields, so the list is
    // longer than the fixed fields by the number of similar artists.
    for (const Artist &similar : a.similarArtists)
        out << QStringLiteral("similar: ") + of(similar).join(u", ");
    return out;
}

inline QStringList of(const Playlist &p)
{
    return {RECORD_FIELD(p, id),         RECORD_FIELD(p, name),      RECORD_FIELD(p, songCount),
            RECORD_FIELD(p, duration),   RECORD_FIELD(p, isPublic),  RECORD_FIELD(p, owner),
            RECORD_FIELD(p, createTime), RECORD_FIELD(p, updateTime)};
}

#undef RECORD_FIELD

// Gives one string per record, so a difference in a list points to the record at that index. The
// overloads it calls have to be declared above it, since argument-dependent lookup does not search
// this namespace for a record type declared outside it.
template <typename T> QStringList of(const QList<T> &list)
{
    QStringList out;
    for (const T &item : list)
        out << of(item).join(u", ");
    return out;
}

} // namespace RecordFields
