/*
 * Converts SongList, SongListRelation and DownloadTask records to and from database rows. For each
 * record an enum numbers the columns, a name array spells them, and one template function fills
 * the record, so a stored SqlRow and a live SqlStatement pass through the same conversions. The
 * FromRow functions resolve the column layout for a single row, while the read functions turn a
 * StatementUse into a list. The ToRow functions write their values by hand in the order of the
 * name array, so enum, array and value list have to change together.
 */
#include "listrecords.h"

#include "encodings.h"
#include "rowreading.h"
#include "sqlite.h"

using namespace Qt::StringLiterals;
using namespace RowReading;

namespace {

// Indexes both kSongListNames and the resolved layout. The last enumerator takes the next free
// number, here 9, and so serves as the column count; a new column goes before it.
enum SongListColumn : size_t {
    sId,
    sName,
    sSongCount,
    sDuration,
    sPublic,
    sOwner,
    sCreateTime,
    sUpdateTime,
    sSyncId,
    kSongListColumns
};

// Entry i names the column of enumerator i. A surplus name fails to compile, but a missing one
// merely leaves an empty view at the end.
constexpr QStringView kSongListNames[kSongListColumns] = {
    u"_id",   u"name",        u"songCount",   u"duration", u"public",
    u"owner", u"create_time", u"update_time", u"sync_id",
};

enum RelationColumn : size_t {
    eListId,
    eListName,
    eSongId,
    eSongTitle,
    eListIndex,
    eRemoveId,
    kRelationColumns
};

constexpr QStringView kRelationNames[kRelationColumns] = {
    u"song_list_id", u"song_list_name", u"song_id", u"song_title", u"list_index", u"remove_id",
};

enum TaskColumn : size_t {
    tId,
    tTitle,
    tQuality,
    tDownloadUrl,
    tSuffix,
    tCreateTime,
    tDownloadedBytes,
    tTotalBytes,
    tStatus,
    kTaskColumns
};

constexpr QStringView kTaskNames[kTaskColumns] = {
    u"_id",
    u"title",
    u"quality",
    u"download_url",
    u"suffix",
    u"create_time",
    u"downloaded_bytes",
    u"total_bytes",
    u"download_status",
};

// The range of times a date can hold: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochMilliseconds = 8'640'000'000'000'000;

// Name, owner and both times fall back to a default when the row has none; the two counts are
// required.
template <typename Row>
SongList readSongList(const Row &row, const Layout<kSongListColumns> &layout)
{
    const Reader<Row, kSongListColumns> r(row, layout, u"song_list", kSongListNames);
    // Both missing times of one row are the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    SongList list;
    list.id = r.textOrNullText(sId);
    list.name = r.text(sName).value_or(QString(u""_s));
    // The type of r depends on Row, so the `template` keyword is needed for the compiler to read
    // `<int>` as a template argument.
    list.songCount = r.template requiredInteger<int>(sSongCount);
    list.duration = r.template requiredInteger<int>(sDuration);
    list.isPublic = r.isOne(sPublic);
    list.owner = r.text(sOwner).value_or(QString(u""_s));
    list.createTime = r.time(sCreateTime).value_or(now);
    list.updateTime = r.time(sUpdateTime).value_or(now);
    // Unlike name and owner, a missing sync id gets no default and stays missing in the record.
    list.syncId = r.text(sSyncId);
    return list;
}

// No column has a fallback here: each one goes through a required reader.
template <typename Row>
SongListRelation readRelation(const Row &row, const Layout<kRelationColumns> &layout)
{
    const Reader<Row, kRelationColumns> r(row, layout, u"song_list_relation", kRelationNames);
    SongListRelation relation;
    relation.songListId = r.requiredText(eListId);
    relation.songListName = r.requiredText(eListName);
    relation.songId = r.requiredText(eSongId);
    relation.songTitle = r.requiredText(eSongTitle);
    relation.listIndex = r.template requiredInteger<int>(eListIndex);
    relation.removeId = r.requiredText(eRemoveId);
    return relation;
}

// Fills the caller's object in column order instead of returning a new one, so fields assigned
// before a failing column keep their new values.
template <typename Row>
void readTask(DownloadTask &task, const Row &row, const Layout<kTaskColumns> &layout)
{
    const Reader<Row, kTaskColumns> r(row, layout, u"download_task", kTaskNames);
    task.id = r.text(tId);
    task.title = r.requiredText(tTitle);
    const qint64 quality = r.requiredInteger(tQuality);
    const std::optional<AudioQuality> q = enumFromIndex<AudioQuality>(quality);
    // The dereference below relies on fail() not returning, because q is empty here.
    if (!q)
        r.fail(tQuality, u"%1 is not an AudioQuality index"_s.arg(quality));
    task.quality = *q;
    task.downloadUrl = r.requiredText(tDownloadUrl);
    task.suffix = r.requiredText(tSuffix);
    const qint64 milliseconds = r.requiredInteger(tCreateTime);
    // Both bounds are allowed: 8,640,000,000,000,000 passes and one millisecond more fails. The
    // check comes before the number is turned into a date.
    if (milliseconds < -kMaxEpochMilliseconds || milliseconds > kMaxEpochMilliseconds)
        r.fail(tCreateTime, u"%1 ms lies outside the range of times"_s.arg(milliseconds));
    // Local time affects only how the instant is presented; toMSecsSinceEpoch() in
    // downloadTaskToRow gives the same number back.
    task.createTime = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
    task.downloadedBytes = r.requiredInteger(tDownloadedBytes);
    task.totalBytes = r.requiredInteger(tTotalBytes);
    const qint64 status = r.requiredInteger(tStatus);
    // The column holds the enumerator's number, as downloadTaskToRow writes it, so renumbering
    // DownloadStatus would change what stored rows mean. The same goes for the quality column.
    const std::optional<DownloadStatus> st = enumFromIndex<DownloadStatus>(status);
    if (!st)
        r.fail(tStatus, u"%1 is not a DownloadStatus index"_s.arg(status));
    task.status = *st;
}

} // namespace

SongList songListFromRow(const SqlRow &row)
{
    return readSongList(row, Layout<kSongListColumns>::resolve(row, kSongListNames));
}

const QStringList &songListColumnNames()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned.
    static const QStringList names = namesOf(kSongListNames, kSongListColumns);
    return names;
}

// The values follow the order of SongListColumn. Times are written as text here, whereas a
// download task stores its creation time as milliseconds.
SqlRow songListToRow(const SongList &list)
{
    return SqlRow(songListColumnNames(),
                  {textOrNull(list.id), list.name, qint64(list.songCount), qint64(list.duration),
                   qint64(list.isPublic ? 1 : 0), list.owner, timeText(list.createTime),
                   timeText(list.updateTime), textOrNull(list.syncId)});
}

SongListRelation songListRelationFromRow(const SqlRow &row)
{
    return readRelation(row, Layout<kRelationColumns>::resolve(row, kRelationNames));
}

const QStringList &songListRelationColumnNames()
{
    static const QStringList names = namesOf(kRelationNames, kRelationColumns);
    return names;
}

SqlRow songListRelationToRow(const SongListRelation &relation)
{
    return SqlRow(songListRelationColumnNames(),
                  {relation.songListId, relation.songListName, relation.songId, relation.songTitle,
                   qint64(relation.listIndex), relation.removeId});
}

// Serves callers that already own a task object; downloadTaskFromRow goes through it with a fresh
// one.
void downloadTaskInitFromRow(DownloadTask &task, const SqlRow &row)
{
    readTask(task, row, Layout<kTaskColumns>::resolve(row, kTaskNames));
}

DownloadTask downloadTaskFromRow(const SqlRow &row)
{
    DownloadTask task;
    downloadTaskInitFromRow(task, row);
    return task;
}

const QStringList &downloadTaskColumnNames()
{
    static const QStringList names = namesOf(kTaskNames, kTaskColumns);
    return names;
}

SqlRow downloadTaskToRow(const DownloadTask &task)
{
    return SqlRow(downloadTaskColumnNames(),
                  {textOrNull(task.id), task.title, qint64(task.quality), task.downloadUrl,
                   task.suffix, task.createTime.toMSecsSinceEpoch(), task.downloadedBytes,
                   task.totalBytes, qint64(task.status)});
}

QList<SongList> readSongLists(StatementUse &use)
{
    // The generic layout parameter spares naming the Layout type, whose size follows from the name
    // array.
    return readAll<SongList>(use, kSongListNames, [](const SqlStatement &row, const auto &layout) {
        return readSongList(row, layout);
    });
}

QList<SongListRelation> readSongListRelations(StatementUse &use)
{
    return readAll<SongListRelation>(
        use, kRelationNames,
        [](const SqlStatement &row, const auto &layout) { return readRelation(row, layout); });
}

QStringList readRemoveIds(StatementUse &use)
{
    static constexpr QStringView names[1] = {u"remove_id"};
    QStringList ids;
    // The layout is resolved from a row, so a first step has to succeed before that; an empty
    // result returns here.
    if (!use.step())
        return ids;
    const SqlStatement &row = use.row();
    const auto layout = Layout<1>::resolve(row, names);
    // The first row is already loaded, so it is read before stepping again; a plain while loop
    // would skip it. The reference `row` stays the same and shows the current row after each step.
    do {
        ids.append(
            Reader<SqlStatement, 1>(row, layout, u"song_list_relation", names).requiredText(0));
    } while (use.step());
    return ids;
}

QList<DownloadTask> readDownloadTasks(StatementUse &use)
{
    return readAll<DownloadTask>(use, kTaskNames, [](const SqlStatement &row, const auto &layout) {
        DownloadTask task;
        readTask(task, row, layout);
        return task;
    });
}
