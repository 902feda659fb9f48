/*
 * Holds the storage page's figures and chart, and empties the two caches on request. A measurement
 * or a change of width or touched section ends in rebuild, which reads the shared usage, derives
 * shares and sections from it in that order and emits changed. Both cleanings pass through
 * cleanFolder, which covers the page with the loading overlay, deletes, and then measures again.
 * Since the page can be destroyed during an await, the coroutines check guarded pointers before
 * touching it again.
 */
#include "storagesettingspagestate.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/playermanager.h"
#include "playback/proxy/cachingsource.h"
#include "storage/cachefiles.h"
#include "storage/filenames.h"
#include "storage/playablefile.h"
#include "storage/storageusage.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QColor>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

QString sizeText(qint64 bytes)
{
    return formatFileSize(double(bytes), 2);
}

} // namespace

QStringList audioCacheFilesToKeep(const std::optional<QString> &playingFile)
{
    if (!playingFile || playingFile->isEmpty())
        return {};
    if (!isInsideFolder(*playingFile, StoragePaths::audioCacheDir()))
        return {};
    // Normalised before the suffixes are added, so all three names share one clean path.
    const QString file = QDir::cleanPath(*playingFile);
    return {file, file + u".part"_s, file + u".mime"_s};
}

// The initialisers build on each other, so the members must stay declared as usage, shares,
// sections. A width of 0 gives sections with no depth until the page sets chartWidth.
StorageSettingsPageState::StorageSettingsPageState(QObject *parent)
    : QObject(parent), m_usage(StoragePaths::usage()), m_shares(storageShares(m_usage)),
      m_sections(donutSections(m_shares, 0)),
      m_currentItem([] { return PlayerManager::instance().currentQueueItem(); })
{
}

StorageSettingsPageState::~StorageSettingsPageState() = default;

void StorageSettingsPageState::componentComplete()
{
    // The constructor shows the figures already known; a new measurement starts here, once QML has
    // set the initial properties.
    refresh();
}

QString StorageSettingsPageState::audioSizeText() const
{
    return sizeText(m_usage.songs);
}

QString StorageSettingsPageState::metadataSizeText() const
{
    return sizeText(m_usage.metadata);
}

QString StorageSettingsPageState::otherSizeText() const
{
    return sizeText(m_usage.system);
}

QVariantList StorageSettingsPageState::sections() const
{
    QVariantList list;
    for (const DonutSection &s : m_sections) {
        list << QVariantMap{{u"kind"_s, int(s.kind)},
                            {u"share"_s, s.share},
                            {u"color"_s, QColor::fromRgba(s.color)},
                            {u"startAngle"_s, s.startAngle},
                            {u"sweepAngle"_s, s.sweepAngle},
                            {u"innerRadius"_s, s.innerRadius},
                            {u"outerRadius"_s, s.outerRadius},
                            {u"title"_s, s.title},
                            {u"titleX"_s, s.titlePoint.x()},
                            {u"titleY"_s, s.titlePoint.y()},
                            {u"titleSize"_s, s.titleSize}};
    }
    return list;
}

void StorageSettingsPageState::setChartWidth(double width)
{
    // qFuzzyCompare is unreliable when one side is 0, which is the starting width, so both sides
    // are shifted by 1.
    if (qFuzzyCompare(width + 1, m_chartWidth + 1))
        return;
    m_chartWidth = width;
    rebuild();
}

ModalOverlayNotifier *StorageSettingsPageState::overlay() const
{
    return m_overlay;
}

void StorageSettingsPageState::setOverlay(ModalOverlayNotifier *overlay)
{
    if (m_overlay == overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

void StorageSettingsPageState::setCurrentItemSource(
    std::function<std::optional<QueueItem>()> source)
{
    m_currentItem = std::move(source);
}

QColor StorageSettingsPageState::kindColor(int kind)
{
    // The kind comes from QML as a plain number, so it is held to the enum's range: -1 gives the
    // audio colour and 5 the colour of other.
    return QColor::fromRgba(storageKindColor(StorageKind(std::clamp(kind, 0, 2))));
}

void StorageSettingsPageState::pointerMoved(double x, double y)
{
    setTouched(donutSectionAt(m_sections, QPointF(x, y)));
}

void StorageSettingsPageState::pointerEnded()
{
    setTouched(-1);
}

void StorageSettingsPageState::setTouched(int index)
{
    // Pointer moves arrive often, and most stay within one section, so a rebuild happens just when
    // the section changes.
    if (index == m_touched)
        return;
    m_touched = index;
    rebuild();
}

void StorageSettingsPageState::rebuild()
{
    // Every rebuild shows the figures as they stand, the periodic
    // measurement's included.
    m_usage = StoragePaths::usage();
    m_shares = storageShares(m_usage);
    // A chart 300 wide gets sections 60 deep, reaching from radius 40 to 100, or to 110 when
    // touched.
    m_sections = donutSections(m_shares, m_chartWidth / 5, m_touched);
    Q_EMIT changed();
}

void StorageSettingsPageState::setCleaning(bool cleaning)
{
    if (m_cleaning == cleaning)
        return;
    m_cleaning = cleaning;
    Q_EMIT cleaningChanged();
}

void StorageSettingsPageState::refresh()
{
    fireAndForget(refreshStorageUsage(), u"计算存储空间失败："_s);
}

void StorageSettingsPageState::cleanAudio()
{
    fireAndForget(cleanAudioCache(), u"清理音频缓存失败："_s);
}

void StorageSettingsPageState::cleanMetadata()
{
    fireAndForget(cleanMetadataCache(), u"清理元数据失败："_s);
}

QCoro::Task<> StorageSettingsPageState::refreshStorageUsage()
{
    const QPointer<StorageSettingsPageState> self(this);
    co_await computeStorageUsage();
    // The measurement may outlive the page; its result stays in the shared usage for the next page
    // to read.
    if (self)
        self->rebuild();
}

QCoro::Task<> StorageSettingsPageState::cleanMetadataCache()
{
    return cleanFolder(u"assets"_s, {});
}

QCoro::Task<> StorageSettingsPageState::cleanAudioCache()
{
    // The playing file is looked up before the deletion starts, so its names are already on the
    // keep list when files begin to go.
    return cleanFolder(u"songs"_s, audioCacheFilesToKeep(currentPlayingFile()));
}

// Takes its arguments by value, so the coroutine owns them after the caller's temporaries are
// gone.
QCoro::Task<> StorageSettingsPageState::cleanFolder(QString name, QStringList keep)
{
    // Both caches share this flag, so a second request during a cleaning ends without doing
    // anything. The flag is set before the first await, leaving no gap for another call to slip
    // in.
    if (m_cleaning)
        co_return;
    setCleaning(true);
    const QPointer<StorageSettingsPageState> self(this);
    // A separate guarded pointer, because the overlay can outlive the page and must still be
    // closed when the page is gone.
    const QPointer<ModalOverlayNotifier> overlay(m_overlay);
    if (overlay)
        overlay->openLoadingOverlay(std::nullopt, pickText(u"清理中"_s, u"Cleaning"_s));
    try {
        const QStringList folders(name);
        co_await deleteCachedFiles(folders, keep);
    } catch (const std::exception &e) {
        // Logged and not passed on, so a failed deletion still reaches the steps that close the
        // overlay, clear the flag and measure again.
        logError(u"清理缓存失败："_s + QString::fromUtf8(e.what()));
    }
    // Closed whatever the cleaning met, so the page never stays covered.
    if (overlay)
        co_await overlay->closeModalOverlay();
    // Checked after the last await that could have outlived the page, and before any member is
    // used.
    if (!self)
        co_return;
    self->setCleaning(false);
    // Measured after the deletion, so the chart shows what is really left, even if only part of
    // the files went.
    co_await self->refreshStorageUsage();
}

std::optional<QString> StorageSettingsPageState::currentPlayingFile() const
{
    // Calling an empty std::function would throw, so a missing source counts as nothing playing
    // and the audio cleaning then spares no file.
    const std::optional<QueueItem> item = m_currentItem ? m_currentItem() : std::nullopt;
    if (!item)
        return std::nullopt;
    return playableFilePath(playableItemOf(*item));
}
