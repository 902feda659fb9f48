/*
 * Converts between the text values of a location's query and typed page arguments. The helpers
 * each read one key and give none for a value they can't use; the public functions then keep that
 * none or put the field's default in its place. pageColorsToQuery writes the form that
 * artistColorsFromRouteQuery reads, so colours survive the round trip.
 */
#include "routequery.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// An absent key and a null value give none, but a present empty text is still a value; the number
// and date readers turn it down themselves.
std::optional<QString> text(const QVariantMap &q, const QString &key)
{
    const auto it = q.constFind(key);
    if (it == q.cend() || it->isNull())
        return std::nullopt;
    return it->toString();
}

// None for an absent, blank or unreadable value.
std::optional<int> integer(const QVariantMap &q, const QString &key)
{
    const std::optional<QString> value = text(q, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> real(const QVariantMap &q, const QString &key)
{
    const std::optional<QString> value = text(q, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<QDateTime> dateTime(const QVariantMap &q, const QString &key)
{
    const std::optional<QString> value = text(q, key);
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = value->trimmed();
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // A space may stand between the date and the time.
        QString withT = trimmed;
        if (const qsizetype space = withT.indexOf(u' '); space > 0)
            withT[space] = u'T';
        parsed = QDateTime::fromString(withT, Qt::ISODateWithMs);
    }
    if (!parsed.isValid())
        return std::nullopt;
    // A text with an offset is moved to local time: 08:00 marked "Z" becomes 10:00 where the clock
    // is two hours ahead of UTC. A text without one is taken as local already.
    return parsed.toLocalTime();
}

std::optional<QRgb> colour(const QVariantMap &q, const QString &key)
{
    const std::optional<QString> value = text(q, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    // Read as 64 bits because opaque colours don't fit an int: opaque red is 4294901760, above
    // 2147483647. A negative number or one past 32 bits is refused, not wrapped round.
    const qlonglong number = value->trimmed().toLongLong(&ok);
    if (!ok || number < 0 || number > qlonglong(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return QRgb(number);
}

template <typename T>
void insertNumber(QVariantMap &q, const QString &key, const std::optional<T> &v)
{
    // A missing colour leaves its key out, which reads back as none.
    if (v)
        q.insert(key, QString::number(*v));
}

} // namespace

LibraryArtist artistFromRouteQuery(const QVariantMap &q)
{
    Artist a;
    a.id = text(q, u"_id"_s).value_or(QString());
    a.name = text(q, u"name"_s).value_or(QString());
    a.biography = text(q, u"biography"_s);
    // An unknown album count becomes 0, while the song and play counts below stay none, so there
    // "unknown" and "zero" remain distinct.
    a.albumCount = integer(q, u"album_count"_s).value_or(0);
    a.songCount = integer(q, u"song_count"_s);
    a.playCount = integer(q, u"play_count"_s);
    a.rating = integer(q, u"rating"_s);
    a.size = real(q, u"size"_s);
    a.artistImageUrl = text(q, u"artist_image_url"_s);
    a.indexType = text(q, u"index_type"_s).value_or(u"#"_s);
    a.playDate = dateTime(q, u"play_date"_s);
    a.starred = dateTime(q, u"starred"_s);
    return LibraryArtist(std::move(a));
}

PageColors artistColorsFromRouteQuery(const QVariantMap &q)
{
    PageColors colors;
    // The comparison is exact: an absent key or "True" gives false.
    colors.isDark = text(q, u"isDark"_s) == u"true"_s;
    colors.backgroundColor = colour(q, u"backgroundColor"_s);
    colors.titleColor = colour(q, u"titleColor"_s);
    colors.primaryColor = colour(q, u"primaryColor"_s);
    return colors;
}

QVariantMap pageColorsToQuery(const PageColors &colors)
{
    QVariantMap q;
    q.insert(u"isDark"_s, colors.isDark ? u"true"_s : u"false"_s);
    insertNumber(q, u"backgroundColor"_s, colors.backgroundColor);
    insertNumber(q, u"titleColor"_s, colors.titleColor);
    insertNumber(q, u"primaryColor"_s, colors.primaryColor);
    return q;
}

std::optional<QStringList> songIdsFromRouteQuery(const QVariantMap &q)
{
    const std::optional<QString> ids = text(q, u"songIds"_s);
    if (!ids)
        return std::nullopt;
    // Empty parts are kept: "3,,5" gives three entries with an empty one in the middle, and an
    // empty value gives one empty entry, not an empty list.
    return ids->split(u',');
}
