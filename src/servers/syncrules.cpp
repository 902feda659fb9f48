/*
 * Pure rules for a library sync: whether to run, which pages to fetch, which folders a song path
 * implies and how a playlist entry is named for removal. They depend on their arguments and the
 * page size alone, and keep no state between calls.
 */
#include "syncrules.h"

#include "data/serverrecords.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SyncRules {

namespace {

QString joinFolder(const QString &parent, const QString &segment)
{
    if (parent.isEmpty())
        return segment;
    // The root already ends in a slash; adding another would give "//music" instead of "/music".
    if (parent == u"/"_s)
        return parent + segment;
    return parent + u'/' + segment;
}

QString withoutTrailingSlashes(QString path)
{
    // The size check keeps a lone "/" from being trimmed to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString directoryOf(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return u"."_s;
    if (slash == 0)
        return u"/"_s;
    const QString dir = withoutTrailingSlashes(trimmed.left(slash));
    return dir.isEmpty() ? u"/"_s : dir;
}

} // namespace

QList<FolderStep> folderChainOfPath(const QString &songPath)
{
    if (songPath.isEmpty())
        return {};
    const QString dir = directoryOf(QString(songPath).replace(u'\\', u'/'));
    QStringList segments;
    // Splitting with SkipEmptyParts drops the leading slash, so the root is added by hand.
    // "/music/rock/a.mp3" gives "/", "/music" and "/music/rock", each the parent of the next.
    if (dir.startsWith(u'/'))
        segments << u"/"_s;
    segments << dir.split(u'/', Qt::SkipEmptyParts);

    QList<FolderStep> chain;
    chain.reserve(segments.size());
    QString parent;
    for (const QString &segment : segments) {
        const QString path = joinFolder(parent, segment);
        chain.append(
            {path, segment, parent.isEmpty() ? std::nullopt : std::optional<QString>(parent)});
        parent = path;
    }
    return chain;
}

int incrementalSongStart(int localCount)
{
    // Integer division rounds down to a page boundary: 1234 local songs resume at 1000, 499 at 0.
    return localCount <= 0 ? 0 : localCount / pageSize * pageSize;
}

QList<int> pageStarts(int start, int end)
{
    QList<int> starts;
    // The end is exclusive: 1000 to 2100 gives 1000, 1500 and 2000, and a start at or past the end
    // gives no pages.
    for (int p = start; p < end; p += pageSize)
        starts << p;
    return starts;
}

SyncDecision decideSync(bool force, bool incrementalSync, int serverCount, int localCount)
{
    const bool nothingAnywhere = serverCount == 0 && localCount == 0;
    // Only counts are compared, so equal counts pass as up to date whatever the songs are. With
    // both at 0, incrementalSync decides unless force is set.
    if (!force && localCount >= serverCount && !nothingAnywhere)
        return SyncDecision::upToDate;
    if (force || incrementalSync)
        return SyncDecision::run;
    return SyncDecision::incrementalOff;
}

QString playlistEntryRemoveId(MusicServerType type, int index, const Song &song)
{
    if (type == MusicServerType::subsonic || type == MusicServerType::navidrome)
        return QString::number(index);
    if (!song.removeId)
        throw std::runtime_error("playlist entry without an entry id");
    return *song.removeId;
}

} // namespace SyncRules
