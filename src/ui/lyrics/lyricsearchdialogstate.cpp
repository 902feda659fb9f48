/*
 * Drives a dialog that searches lyrics for one song, previews the results and applies the chosen
 * one. The song is fixed at construction from the current queue item; the title and artist fields
 * start from it, but edits only change the query. A search fills the results, previews and plain
 * texts, three lists that share row numbers and are rebuilt together. Choosing and disabling
 * lyrics both end in apply, which passes on callbacks that don't need this object. Player
 * positions move the previews while the dialog's song is the current one.
 */
#include "lyricsearchdialogstate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songqueries.h"
#include "lyrics/lyriclookup.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "playback/playermanager.h"
#include "playback/playertypes.h"
#include "playback/playqueuemanager.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/theme/themecontroller.h"
#include "ui/theme/themenotifier.h"

#include <chrono>

using namespace Qt::StringLiterals;

LyricSearchDialogState::LyricSearchDialogState(QObject *parent)
    : LyricSearchDialogState(PlayerManager::instance(), nullptr, parent)
{
    // No overlay was handed over, so overlay() may look one up when it is needed. The other
    // constructor leaves this off, and a null overlay there stays null.
    m_ownOverlayLookup = true;
}

LyricSearchDialogState::LyricSearchDialogState(PlayerManager &manager,
                                               ModalOverlayNotifier *overlay, QObject *parent)
    : QAbstractListModel(parent), m_manager(manager), m_overlay(overlay)
{
    // Without a current item m_itemId stays empty, which makes searching and applying return at
    // once and keeps the previews at the idle position.
    if (const std::optional<QueueItem> item = manager.currentQueueItem()) {
        m_itemId = (*item)->id;
        m_itemTitle = (*item)->title;
        m_itemArtist = (*item)->artist;
        m_itemAlbum = (*item)->album;
        m_itemPath = (*item)->details().path;
    }
    m_titleText = m_itemTitle;
    m_artistText = m_itemArtist;
    connect(&manager.events(), &PlayerEvents::position, this, [this](const PositionInfo &info) {
        updatePreviewPosition(
            std::chrono::duration_cast<std::chrono::milliseconds>(info.position).count());
    });
    // Passes no position, so the player is asked for one. This also moves the previews to or from
    // the idle position when the current song changes.
    connect(&manager.events(), &PlayerEvents::audioInfo, this, [this] { updatePreviewPosition(); });
    connect(&ThemeController::instance(), &ThemeController::changed, this,
            &LyricSearchDialogState::readStyle);
    updatePreviewPosition();
    readStyle();
}

void LyricSearchDialogState::readStyle()
{
    if (!AppSettings::isLoaded())
        return;
    LyricViewStyle style =
        lyricViewStyle(AppSettings::theme(), ThemeNotifier::instance().primaryColor());
    // The previews sit on the dialog's panel, not on the dark backdrop.
    style.currentColor = ThemeController::instance().colors().primary;
    style.otherColor = ThemeController::instance().colors().onSurface;
    // Compared after the two colours are replaced; before that, the plain style would differ from
    // the stored one and signal without a real change.
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT styleChanged();
}

int LyricSearchDialogState::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant LyricSearchDialogState::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const LyricsInfo &info = m_results.at(index.row());
    switch (role) {
    case TitleRole:
        return info.title;
    case ArtistRole:
        return info.artist;
    case LyricIdRole:
        return info.id;
    case LinesRole: {
        QVariantList lines;
        for (const LyricReaderLine &line : m_previews.at(index.row()).lines())
            lines.append(QVariantMap{{u"mainText"_s, line.mainText},
                                     {u"translation"_s, line.translationText}});
        return lines;
    }
    case PlainTextRole:
        // Filled only when the preview has no lines, as the fallback for text without timing.
        return m_previews.at(index.row()).isEmpty() ? m_plainTexts.at(index.row()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricSearchDialogState::roleNames() const
{
    return {{TitleRole, "title"},
            {ArtistRole, "artist"},
            {LyricIdRole, "lyricId"},
            {LinesRole, "lines"},
            {PlainTextRole, "plainText"}};
}

void LyricSearchDialogState::setTitleText(const QString &text)
{
    if (text == m_titleText)
        return;
    m_titleText = text;
    Q_EMIT titleTextChanged();
}

void LyricSearchDialogState::setArtistText(const QString &text)
{
    if (text == m_artistText)
        return;
    m_artistText = text;
    Q_EMIT artistTextChanged();
}

void LyricSearchDialogState::setSelected(int index)
{
    // Index 0 is accepted even without results, being the value setResults falls back to. Code
    // that reads m_results by m_selected must therefore check the size first. With three results,
    // 2 is accepted and 3 is ignored.
    if (index == m_selected || index < 0 || (index > 0 && index >= m_results.size()))
        return;
    m_selected = index;
    Q_EMIT selectedChanged();
}

bool LyricSearchDialogState::showsSourceLink() const
{
    return AppSettings::isLoaded() && !isBlank(AppSettings::customApi().lyricUrl);
}

QString LyricSearchDialogState::sourceLinkText() const
{
    // Names the source a click would switch to, not the one in use. An unset source counts as not
    // custom, here and in toggleSource.
    return m_source == DataSourceType::custom
               ? pickText(u"使用音乐服务自带的歌词接口"_s,
                          u"Use music service's lyrics interface"_s)
               : pickText(u"使用自定义歌词源"_s, u"Use custom lyrics source"_s);
}

int LyricSearchDialogState::lineIndexAt(int row, double positionMs) const
{
    if (row < 0 || row >= int(m_previews.size()))
        return -1;
    return int(m_previews.at(row).indexAt(qint64(positionMs)));
}

ModalOverlayNotifier *LyricSearchDialogState::overlay() const
{
    if (m_overlay)
        return m_overlay;
    return m_ownOverlayLookup ? appNotifier<ModalOverlayNotifier>(this) : nullptr;
}

void LyricSearchDialogState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void LyricSearchDialogState::setResults(QList<LyricsInfo> results)
{
    // data() reads all three lists by the same row, so they have to change within one reset.
    beginResetModel();
    m_results = std::move(results);
    m_previews.clear();
    m_previews.reserve(m_results.size());
    m_plainTexts.clear();
    for (const LyricsInfo &info : std::as_const(m_results)) {
        // Preview and plain text both come from the bounded text, while m_results keeps the lyric
        // as received, and that is what gets applied.
        const QString bounded = boundLyric(info.lyric).text;
        const QStringList pair = splitLyricTranslation(bounded);
        m_previews.emplace_back(pair.value(0), pair.value(1));
        m_plainTexts.append(bounded);
    }
    endResetModel();
    Q_EMIT resultsChanged();
    // The page stays where it was when the new list still has it.
    if (m_selected >= m_results.size() && m_selected != 0) {
        // Selection 4 with three new results goes to 0; selection 2 stays.
        m_selected = 0;
        Q_EMIT selectedChanged();
    }
}

void LyricSearchDialogState::setSource(std::optional<DataSourceType> source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

void LyricSearchDialogState::updatePreviewPosition(std::optional<qint64> playingMs)
{
    const std::optional<QueueItem> current = m_manager.currentQueueItem();
    // Used while the dialog's song isn't the current one. If it is, the position passed in wins,
    // then the player's own, then 0 when there is no player or it has no position.
    qint64 at = idlePreviewMs;
    if (current && !m_itemId.isEmpty() && (*current)->id == m_itemId) {
        if (playingMs) {
            at = *playingMs;
        } else if (const Player *output = m_manager.playerFor()) {
            at = std::chrono::duration_cast<std::chrono::milliseconds>(
                     output->position().value_or(PlayerDuration(0)))
                     .count();
        } else {
            at = 0;
        }
    }
    if (at == m_previewMs)
        return;
    m_previewMs = at;
    Q_EMIT previewPositionChanged();
}

QCoro::Task<> LyricSearchDialogState::runLyricSearch()
{
    // One search at a time: a call during a running search returns without queuing another.
    if (m_loading || m_itemId.isEmpty())
        co_return;
    setLoading(true);
    // The dialog can be closed during either await, so members are touched afterwards only if this
    // pointer still holds.
    const QPointer<LyricSearchDialogState> alive(this);
    try {
        const std::optional<LibrarySong> song = co_await getLibrarySongById(m_itemId);
        if (alive && song) {
            // A cleared title is refilled from the library before the query is built; a blank
            // artist is sent as it is.
            if (isBlank(m_titleText))
                setTitleText(song->title);
            LyricSearch search;
            search.source = m_source;
            search.title = m_titleText;
            search.artist = m_artistText;
            search.count = resultLimit;
            const LyricSearchResult answer = co_await searchLyrics(*song, search);
            if (alive) {
                setResults(answer.second);
                // The source returned with the answer replaces the requested one, so the link text
                // follows it.
                setSource(answer.first);
            }
        }
    } catch (const std::exception &e) {
        // The results and the source stay as they were.
        logError(u"搜索歌词失败："_s + QString::fromUtf8(e.what()));
    }
    // Reached after a caught failure as well; a flag left on would block later searches.
    if (alive)
        setLoading(false);
}

void LyricSearchDialogState::search()
{
    fireAndForget(runLyricSearch(), u"搜索歌词失败："_s);
}

void LyricSearchDialogState::toggleSource()
{
    // Set before searching, because the query takes its source from m_source.
    setSource(m_source == DataSourceType::custom ? DataSourceType::server : DataSourceType::custom);
    search();
}

void LyricSearchDialogState::useChosenLyricsResult()
{
    // A result with a blank lyric is treated like no result: the dialog closes with a message and
    // nothing is saved.
    if (!m_results.isEmpty() && m_selected < m_results.size() &&
        !isBlank(m_results.at(m_selected).lyric)) {
        const LyricsInfo &chosen = m_results.at(m_selected);
        // The arguments are copied into the coroutine, so replacing m_results later doesn't affect
        // the save.
        fireAndForget(apply(chosen.lyric, chosen.id), u"保存歌词失败："_s);
        return;
    }
    if (ModalOverlayNotifier *shown = overlay())
        shown->closeOverlayWithInfoToast(pickText(u"没有找到歌词"_s, u"No lyrics found"_s));
}

void LyricSearchDialogState::disableLyrics()
{
    // Absent values, unlike empty strings, tell the shared path that no lyric was chosen.
    fireAndForget(apply(std::nullopt, std::nullopt), u"禁用歌词失败："_s);
}

void LyricSearchDialogState::cancel()
{
    if (ModalOverlayNotifier *shown = overlay())
        fireAndForget(shown->closeModalOverlay(), u"关闭对话框失败："_s);
}

QCoro::Task<> LyricSearchDialogState::apply(std::optional<QString> lyric,
                                            std::optional<QString> lyricsId)
{
    // The dialog stays open in this case, since nothing after this point runs.
    if (m_itemId.isEmpty())
        co_return;
    // The dialog may be gone once the overlay closes: the choice holds what it needs.
    PlayerManager *manager = &m_manager;
    // The overlay may vanish during the save, so the callbacks check this pointer. The manager is
    // held by a plain pointer and must outlive the operation.
    QPointer<ModalOverlayNotifier> shown = overlay();
    LyricChoiceDialog dialog{m_itemId, m_itemTitle, m_itemArtist, m_itemAlbum, m_itemPath};
    const QString itemId = m_itemId;
    dialog.setItemLyrics = [manager, itemId](const QString &text, const QStringList &pair) {
        PlayQueueManager &queue = manager->queueManager();
        // Another song may be current by the time this runs, so the id goes along and the event is
        // posted only if an update is reported.
        const bool current = queue.updateCurrentItem(itemId, [&](QueueItem &item) {
            item.edit().details().lyrics = text;
            item.edit().details().parsedLyrics = pair;
        });
        // The lyric views read the item from its events.
        if (current)
            queue.events().post(PlayerEvent::ofAudioInfo(queue.currentItem()));
    };
    dialog.closeModalOverlay = [shown] {
        if (shown)
            fireAndForget(shown->closeModalOverlay(), u"关闭对话框失败："_s);
    };
    dialog.closeOverlayWithErrorToast = [shown](const QString &message) {
        if (shown)
            shown->closeOverlayWithErrorToast(message);
    };
    // No member is read after this await, so the coroutine can finish after the dialog's state is
    // destroyed.
    co_await applyChosenLyrics(std::move(dialog), std::move(lyric), std::move(lyricsId));
}
