/*
 * Keeps a lyric reader in step with playback. Player positions, offset changes and new lyric pairs
 * all lead to updateCurrentIndex, which looks up the line and signals only when the index differs.
 * Picking a line applies the offset in reverse, so the position sought makes the same line
 * current. The style follows theme and settings events and keeps its default until the settings
 * are loaded.
 */
#include "lyricpanelmodel.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/volumecontroller.h"
#include "ui/player/playerbarrules.h"
#include "ui/theme/themenotifier.h"

#include <chrono>

using namespace Qt::StringLiterals;

qint64 lyricReaderProgress(qint64 positionMs, int offsetMs)
{
    // With offset 500, position 9500 reads as 10000; with offset -500, position 0 stays 0.
    return std::max<qint64>(0, positionMs + offsetMs);
}

qint64 lyricSeekTarget(qint64 lineMs, int offsetMs)
{
    // Reverses lyricReaderProgress: a line at 10000 with offset 500 is sought at 9500, which reads
    // back as 10000. The clamp breaks this near the start: a line at 200 is sought at 0, which
    // reads back as 500.
    return std::max<qint64>(0, lineMs - offsetMs);
}

QString lyricSelectionTimeText(qint64 ms)
{
    // Fractions are cut, not rounded, and minutes run past the hour: 59999 gives "00:59" and
    // 3725000 gives "62:05".
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

LyricPanelModel::LyricPanelModel(QObject *parent)
    : LyricPanelModel(PlayerManager::instance(), parent)
{
}

LyricPanelModel::LyricPanelModel(PlayerManager &manager, QObject *parent)
    : QAbstractListModel(parent), m_manager(manager)
{
    connect(&manager.events(), &PlayerEvents::position, this, [this](const PositionInfo &info) {
        setPosition(std::chrono::duration_cast<std::chrono::milliseconds>(info.position).count());
    });
    connect(&manager.events(), &PlayerEvents::audioInfo, this,
            &LyricPanelModel::currentItemChanged);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this,
            &LyricPanelModel::readStyle);
    AppRuntime::eventBus().listen<SettingsChangedEvent>(
        this, [this](const SettingsChangedEvent &) { readStyle(); });
    // Takes over the position of a player that is already running, so the first lyric set doesn't
    // start from 0. There are no lines yet, so no index lookup is needed here.
    if (const Player *player = manager.playerFor())
        if (const auto position = player->position())
            m_positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(*position).count();
    readStyle();
}

int LyricPanelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_model.size());
}

QVariant LyricPanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_model.size())
        return {};
    const LyricReaderLine &line = m_model.line(index.row());
    switch (role) {
    case MainTextRole:
        return line.mainText;
    case TranslationRole:
        return line.translationText;
    case StartMsRole:
        // Passed as double because that is the number type of QML's JavaScript.
        return double(line.startMs);
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricPanelModel::roleNames() const
{
    return {{MainTextRole, "mainText"}, {TranslationRole, "translation"}, {StartMsRole, "startMs"}};
}

QString LyricPanelModel::noLyricsText()
{
    return isChineseLocale() ? u"暂无歌词"_s : u"No lyrics"_s;
}

void LyricPanelModel::setLyricPair(const QStringList &pair)
{
    // value() returns an empty string for a missing entry, so a list of any length becomes exactly
    // two halves.
    QStringList normal{pair.value(0), pair.value(1)};
    const QString joined = normal.join(u'\n');
    m_pair = normal;
    // m_joined starts as a lone newline, the join of two empty halves, so an empty first pair
    // counts as no change and causes no reset.
    if (joined == m_joined)
        return;
    m_joined = joined;
    beginResetModel();
    // An empty half reads as "No lyrics", which has no time and adds no line.
    m_model = LyricReaderModel(normal[0].isEmpty() ? noLyricsText() : normal[0],
                               normal[1].isEmpty() ? noLyricsText() : normal[1]);
    endResetModel();
    Q_EMIT lyricChanged();
    // Comes after the reset, so views reacting to a new index already have the new rows.
    updateCurrentIndex();
}

void LyricPanelModel::setAdjuster(LyricOffsetAdjuster *adjuster)
{
    if (adjuster == m_adjuster)
        return;
    // Without this the former adjuster would keep triggering lookups here. The QPointer turns null
    // if an adjuster is destroyed, and the offset then counts as 0.
    if (m_adjuster)
        disconnect(m_adjuster, nullptr, this, nullptr);
    m_adjuster = adjuster;
    if (adjuster)
        connect(adjuster, &LyricOffsetAdjuster::offsetChanged, this,
                &LyricPanelModel::updateCurrentIndex);
    Q_EMIT adjusterChanged();
    updateCurrentIndex();
}

QString LyricPanelModel::plainText() const
{
    // The joined text contains a newline even when both halves are empty, so the test is for
    // blank, not empty.
    return isBlank(m_joined) ? noLyricsText() : m_joined.trimmed();
}

bool LyricPanelModel::hasCurrentItem() const
{
    return m_manager.currentQueueItem().has_value();
}

void LyricPanelModel::setPosition(qint64 positionMs)
{
    m_positionMs = positionMs;
    updateCurrentIndex();
}

void LyricPanelModel::updateCurrentIndex()
{
    const int offset = m_adjuster ? m_adjuster->offset() : 0;
    const int index = int(lineIndexAt(m_model, lyricReaderProgress(m_positionMs, offset)));
    // Positions arrive repeatedly within one line; views hear of it only when the line changes.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

double LyricPanelModel::lineStartMs(int row) const
{
    return row >= 0 && row < m_model.size() ? double(m_model.line(row).startMs) : 0;
}

QString LyricPanelModel::selectionTimeText(qint64 lineMs) const
{
    return lyricSelectionTimeText(lyricSeekTarget(lineMs, m_adjuster ? m_adjuster->offset() : 0));
}

void LyricPanelModel::seekToLine(qint64 lineMs)
{
    const qint64 target = lyricSeekTarget(lineMs, m_adjuster ? m_adjuster->offset() : 0);
    logDebug(u"从歌词视图调整进度至 "_s + QString::number(target));
    // Doesn't touch m_positionMs: the current line moves once the player reports its new position.
    // Without a player nothing is sought.
    if (Player *player = m_manager.playerFor())
        fireAndForget(player->seek(std::chrono::milliseconds(target)), u"调整进度失败："_s);
}

QColor LyricPanelModel::selectionColor(const QVariant &accent) const
{
    // A value that holds no colour converts to an invalid QColor, which leads to white.
    const QColor color = accent.value<QColor>();
    return color.isValid() ? colorWithLightness(color, 0.8) : QColor(Qt::white);
}

double LyricPanelModel::volume() const
{
    return AppSettings::isLoaded() ? AppSettings::player().volume : 1.0;
}

void LyricPanelModel::setVolume(double volume)
{
    setPlayerVolume(volume);
}

void LyricPanelModel::readStyle()
{
    if (!AppSettings::isLoaded())
        return;
    const LyricViewStyle style =
        lyricViewStyle(AppSettings::theme(), ThemeNotifier::instance().primaryColor());
    if (style == m_style)
        return;
    m_style = style;
    Q_EMIT styleChanged();
}
