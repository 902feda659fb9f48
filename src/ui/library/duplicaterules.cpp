#include "duplicaterules.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &bracketRun()
{
    static const QRegularExpression re(u"[(（].*?[)）]"_s);
    return re;
}

// Most titles have no bracket, and the expression costs far more than a look.
bool hasOpeningBracket(const QString &title)
{
    return title.contains(u'(') || title.contains(u'\uFF08');
}

// Unicode white space, as "\s" with Unicode properties has it: the space
// separators (the ideographic space among them) and the control spaces.
QString withoutWhiteSpace(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            kept.append(c);
    return kept;
}

QString withoutBrackets(const QString &title)
{
    if (!hasOpeningBracket(title))
        return title;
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
    key.artistNames = (song.albumArtists.isEmpty() ? song.artists : song.albumArtists).join(u'/');
    return key;
}

} // namespace

QString duplicateTitleKey(const QString &title)
{
    return withoutWhiteSpace(withoutBrackets(title)).toLower();
}

QList<DuplicateGroup> findDuplicateGroups(const QList<LibrarySong> &songs)
{
    // Positions, not copies: most songs end in no group.
    QHash<QString, qsizetype> slotOfKey;
    QList<QList<qsizetype>> byKey;
    slotOfKey.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QString key = duplicateTitleKey(songs.at(i).title);
        const auto it = slotOfKey.constFind(key);
        if (it == slotOfKey.cend()) {
            slotOfKey.insert(key, byKey.size());
            byKey.append(QList<qsizetype>{i});
        } else {
            byKey[*it].append(i);
        }
    }
    QList<DuplicateGroup> groups;
    for (const QList<qsizetype> &same : std::as_const(byKey)) {
        if (same.size() < 2)
            continue;
        const LibrarySong &first = songs.at(same.first());
        DuplicateGroup group{withoutBrackets(first.title).trimmed(), coverOf(first), {}};
        group.songs.reserve(same.size());
        for (const qsizetype i : same)
            group.songs.append(songs.at(i));
        groups.append(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup &a, const DuplicateGroup &b) {
                         return a.songs.size() > b.songs.size();
                     });
    return groups;
}

QList<LibrarySong> findUnorganizedSongs(const QList<LibrarySong> &songs)
{
    if (songs.size() <= 9)
        return {};
    QList<qsizetype> depths; // in order of first appearance
    QHash<qsizetype, QList<qsizetype>> byDepth;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const std::optional<QString> &path = songs.at(i).path;
        if (!path || path->trimmed().isEmpty())
            continue;
        // "\" counts as "/"; a leading separator makes an empty first part, which counts.
        const qsizetype depth = path->count(u'/') + path->count(u'\\') + 1;
        auto it = byDepth.find(depth);
        if (it == byDepth.end()) {
            depths.append(depth);
            it = byDepth.insert(depth, {});
        }
        it->append(i);
    }
    if (depths.size() < 2)
        return {};
    qsizetype most = 0;
    for (const qsizetype depth : std::as_const(depths))
        most = std::max(most, byDepth.value(depth).size());
    QList<LibrarySong> odd;
    for (const qsizetype depth : std::as_const(depths))
        if (const QList<qsizetype> &same = byDepth[depth]; same.size() != most)
            for (const qsizetype i : same)
                odd.append(songs.at(i));
    return odd;
}
