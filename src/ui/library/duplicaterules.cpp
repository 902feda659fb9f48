/*
 * Sorts out an artist's songs by two rules: which ones share a title, and which ones lie at an
 * unusual folder depth. Both rules collect songs into buckets with a hash for lookup and a
 * separate list for order, because the iteration order of a QHash is not defined. Results are thus
 * the same for the same input. Nothing here keeps state between calls except the compiled
 * patterns.
 */
#include "duplicaterules.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Compiled once and shared. The lazy match ends at the nearest closing bracket, so "A (x) B (y)"
// keeps the B, and a half-width bracket may be closed by a full-width one.
const QRegularExpression &bracketRun()
{
    static const QRegularExpression re(u"[(（].*?[)）]"_s);
    return re;
}

// Unicode properties make "\s" take the ideographic space and its kin.
const QRegularExpression &whiteSpace()
{
    static const QRegularExpression re(u"\\s"_s, QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString withoutBrackets(const QString &title)
{
    QString stripped = title;
    stripped.remove(bracketRun());
    return stripped;
}

CoverKey coverOf(const LibrarySong &song)
{
    CoverKey key;
    key.type = CoverType::album;
    key.id = song.albumId;
    key.coverArtId = song.coverArtId;
    key.title = song.album;
    // Songs whose album names no artists of its own fall back to the song's artists.
    key.artistNames = (song.albumArtists.isEmpty() ? song.artists : song.albumArtists).join(u'/');
    return key;
}

} // namespace

// "Hello World (Live)" turns into "Hello World ", then "HelloWorld", then "helloworld", the same
// key as for "hello world".
QString duplicateTitleKey(const QString &title)
{
    QString key = withoutBrackets(title);
    key.remove(whiteSpace());
    return key.toLower();
}

QList<DuplicateGroup> findDuplicateGroups(const QList<LibrarySong> &songs)
{
    // Maps a key to its position in byKey, which keeps the keys in order of first appearance.
    QHash<QString, qsizetype> slotOfKey;
    QList<QList<LibrarySong>> byKey;
    for (const LibrarySong &song : songs) {
        const QString key = duplicateTitleKey(song.title);
        const auto it = slotOfKey.constFind(key);
        if (it == slotOfKey.cend()) {
            slotOfKey.insert(key, byKey.size());
            byKey.append({song});
        } else {
            byKey[*it].append(song);
        }
    }
    QList<DuplicateGroup> groups;
    for (QList<LibrarySong> &same : byKey) {
        if (same.size() < 2)
            continue;
        const LibrarySong &first = same.first();
        // `first` points into `same`, so the title and cover must be read before the list is moved
        // away. Braced initialisers are evaluated left to right, which makes the order of the
        // fields in DuplicateGroup matter here.
        groups.append({withoutBrackets(first.title).trimmed(), coverOf(first), std::move(same)});
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup &a, const DuplicateGroup &b) {
                         return a.songs.size() > b.songs.size();
                     });
    return groups;
}

QList<LibrarySong> findUnorganizedSongs(const QList<LibrarySong> &songs)
{
    // Counts all songs given, including those without a path that are skipped below.
    if (songs.size() <= 9)
        return {};
    QList<qsizetype> depths; // in order of first appearance
    QHash<qsizetype, QList<LibrarySong>> byDepth;
    for (const LibrarySong &song : songs) {
        if (!song.path || song.path->trimmed().isEmpty())
            continue;
        QString path = *song.path;
        path.replace(u'\\', u'/');
        // A leading "/" makes an empty first part, which counts.
        const qsizetype depth = path.count(u'/') + 1;
        auto it = byDepth.find(depth);
        if (it == byDepth.end()) {
            depths.append(depth);
            it = byDepth.insert(depth, {});
        }
        it->append(song);
    }
    if (depths.size() < 2)
        return {};
    // With 8 songs at depth 3 and 2 at depth 1, `most` is 8 and the 2 are returned. With 5 and 5
    // both depths are the most common, so nothing is returned.
    qsizetype most = 0;
    for (const qsizetype depth : depths)
        most = std::max(most, byDepth.value(depth).size());
    // Songs come out depth by depth, which need not be their order in the input.
    QList<LibrarySong> odd;
    for (const qsizetype depth : depths)
        if (const QList<LibrarySong> &same = byDepth[depth]; same.size() != most)
            odd.append(same);
    return odd;
}
