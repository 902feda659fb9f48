/*
 * Turns one song's lyric into the text the lyrics info page shows, and carries out the menu
 * actions that change it. The composed text is not stored: text() builds it on each read from
 * m_song, m_translated and m_flags, so the code that changes those emits changed() afterwards.
 * Menu choices come in through chooseMenuAction and are dispatched in onLyricsInfoMenuAction,
 * which awaits the translation and the save. load() has to fill m_song first; until then the base
 * text is empty. A coroutine that touches the model after a co_await holds a QPointer to it,
 * because the page may be gone by then.
 */
#include "lyricsinfopagemodel.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "lyricstext/lrctext.h"
#include "lyricstext/lyricbounds.h"
#include "ui/overlay/errortoast.h"
#include "ui/shell/router.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// chooseMenuAction gives QML a task without a value, so the bool is awaited and dropped here.
// Taking the task by value keeps it alive in this coroutine's frame until it ends.
QCoro::Task<> discardOutcome(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

} // namespace

QString lyricsInfoBaseText(const std::optional<LibrarySong> &song)
{
    if (!song)
        return {};
    const QString source = u"歌曲 "_s + song->id;
    // Only the presence of a saved lyric counts: one saved as an empty string still hides the
    // song's own lyric.
    if (song->localSong && song->localSong->savedLyrics)
        return boundedLyricText(*song->localSong->savedLyrics, source);
    return boundedLyricText(song->lyric.value_or(QString()), source);
}

QString composeLyricsInfoText(const std::optional<LibrarySong> &song, const QString &translated,
                              const LyricsInfoFlags &flags)
{
    QString text = lyricsInfoBaseText(song);
    // The translation takes the text's place before the next two steps, so the offset and the
    // separation act on it as well. A blank translation leaves the base text showing even with the
    // flag set.
    if (flags.showTranslation && !isBlank(translated))
        text = translated;
    if (flags.applyOffset) {
        // A missing song, local record or stored offset counts as an offset of 0.
        const int offset = song && song->localSong ? song->localSong->lyricOffset.value_or(0) : 0;
        text = applyLyricOffset(text, offset);
    }
    if (flags.separate)
        text = separateTranslation(text);
    return text;
}

QList<LyricsInfoMenuItem> lyricsInfoMenuItems(const LyricsInfoFlags &flags, bool chinese)
{
    // Each flag adds one item whichever way it stands, so the menu has four rows and a row keeps
    // its place when its flag flips.
    const auto pick = [chinese](const QString &zh, const QString &en) { return chinese ? zh : en; };
    QList<LyricsInfoMenuItem> items;
    if (flags.applyOffset)
        items.append({PopupMenuType::cancelLyricsOffset,
                      pick(u"取消应用歌词偏移"_s, u"Cancel Apply Lyrics Offset"_s)});
    else
        items.append(
            {PopupMenuType::applyLyricsOffset, pick(u"应用歌词偏移"_s, u"Apply Lyrics Offset"_s)});
    if (flags.separate)
        items.append({PopupMenuType::cancelSeparateTranslation,
                      pick(u"取消分离翻译"_s, u"Cancel Separate Translation"_s)});
    else
        items.append(
            {PopupMenuType::separateTranslation, pick(u"分离翻译"_s, u"Separate Translation"_s)});
    if (flags.showTranslation)
        items.append({PopupMenuType::cancelTranslateLyrics,
                      pick(u"取消翻译歌词"_s, u"Cancel Translate Lyrics"_s)});
    else
        items.append({PopupMenuType::translateLyrics, pick(u"翻译歌词"_s, u"Translate Lyrics"_s)});
    items.append({PopupMenuType::saveChanges, pick(u"保存更改"_s, u"Save Changes"_s)});
    return items;
}

QString lyricsInfoLocation(const QString &songId)
{
    return Router::locationOf(u"/lyrics_info"_s, {{u"id"_s, songId}});
}

void openLyricsInfoPage(const QString &songId)
{
    Router::instance().push(lyricsInfoLocation(songId));
}

TranslationOverlay modalTranslationOverlay(ModalOverlayNotifier *overlay)
{
    // The callbacks hold their own guarded pointer, as a translation run may call them after the
    // overlay has been destroyed; they then do nothing.
    const QPointer<ModalOverlayNotifier> target(overlay);
    TranslationOverlay result;
    result.showLoading = [target](double progress, const QString &text) {
        // The test for a live overlay must come first, since the update is called through it. When
        // the update returns false, a new box is opened instead.
        if (!target || target->updateLoadingOverlay(progress, text))
            return;
        target->openLoadingOverlay(progress, text);
    };
    result.close = [target] {
        if (target)
            fireAndForget(target->closeModalOverlay(), u"关闭弹窗失败："_s);
    };
    return result;
}

LyricsInfoPageModel::LyricsInfoPageModel(QObject *parent) : QObject(parent)
{
}

void LyricsInfoPageModel::setSongId(const QString &id)
{
    if (id == m_songId)
        return;
    // The page is for one song: the first id given is the one loaded.
    const bool first = m_songId.isEmpty();
    m_songId = id;
    Q_EMIT songIdChanged();
    if (first && !id.isEmpty())
        fireAndForget(load(id), u"加载歌曲失败："_s);
}

void LyricsInfoPageModel::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

// The id is a copy because the coroutine may still be running after setSongId has returned. An id
// that finds no song still sets m_loaded, with m_song left empty.
QCoro::Task<> LyricsInfoPageModel::load(QString id)
{
    const QPointer<LyricsInfoPageModel> self(this);
    std::optional<LibrarySong> song = co_await getLibrarySongById(id);
    if (!self)
        co_return;
    m_song = std::move(song);
    m_loaded = true;
    Q_EMIT changed();
}

QString LyricsInfoPageModel::text() const
{
    return composeLyricsInfoText(m_song, m_translated.value_or(QString()), m_flags);
}

QVariantList LyricsInfoPageModel::menuItems() const
{
    QVariantList rows;
    for (const LyricsInfoMenuItem &item : lyricsInfoMenuItems(m_flags, isChineseLocale()))
        rows.append(QVariantMap{{u"title"_s, item.title}, {u"value"_s, int(item.type)}});
    return rows;
}

// m_translating is both the busy property and the guard that keeps runTranslateLyrics from
// starting a second run.
void LyricsInfoPageModel::setBusy(bool busy)
{
    if (busy == m_translating)
        return;
    m_translating = busy;
    Q_EMIT busyChanged();
}

QCoro::QmlTask LyricsInfoPageModel::chooseMenuAction(int type)
{
    return discardOutcome(runWithErrorToast(onLyricsInfoMenuAction(PopupMenuType(type))));
}

void LyricsInfoPageModel::setDocumentLineHeight(QQuickTextDocument *document, double factor) const
{
    QTextDocument *text = document ? document->textDocument() : nullptr;
    if (!text)
        return;
    const qreal percent = factor * 100;
    // Only a change of the format touches the document: the edit reports
    // every change of its contents, and this runs on that report.
    bool same = true;
    // The scan stops at the first block that differs; one such block is enough for the whole
    // document to be formatted again.
    for (QTextBlock block = text->begin(); block.isValid() && same; block = block.next())
        same = block.blockFormat().lineHeightType() == QTextBlockFormat::ProportionalHeight &&
               qFuzzyCompare(block.blockFormat().lineHeight(), percent);
    if (same)
        return;
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(text);
    cursor.select(QTextCursor::Document);
    // Merging sets the line height alone and keeps the blocks' other format properties, such as
    // their alignment.
    cursor.mergeBlockFormat(format);
}

void LyricsInfoPageModel::copyText()
{
    if (m_overlay)
        m_overlay->copyTextWithToast(text());
}

QCoro::Task<> LyricsInfoPageModel::onLyricsInfoMenuAction(PopupMenuType type)
{
    const QPointer<LyricsInfoPageModel> self(this);
    // The closing is not awaited, so the chosen action starts without waiting for it.
    if (m_overlay)
        fireAndForget(m_overlay->closeModalOverlay(), u"关闭弹窗失败："_s);
    switch (type) {
    case PopupMenuType::applyLyricsOffset:
        m_flags.applyOffset = true;
        break;
    case PopupMenuType::cancelLyricsOffset:
        m_flags.applyOffset = false;
        break;
    case PopupMenuType::separateTranslation:
        m_flags.separate = true;
        break;
    case PopupMenuType::cancelSeparateTranslation:
        m_flags.separate = false;
        break;
    case PopupMenuType::translateLyrics:
        co_await runTranslateLyrics();
        break;
    case PopupMenuType::cancelTranslateLyrics:
        // The translated text stays for a later "Translate Lyrics".
        m_flags.showTranslation = false;
        break;
    case PopupMenuType::saveChanges:
        co_await saveLyricsChanges();
        break;
    // A value that names none of this page's actions changes no flag; the overlay is still closed
    // and changed() still emitted.
    default:
        break;
    }
    // The translation and the save suspend, and the page may have been destroyed before they
    // resume.
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> LyricsInfoPageModel::runTranslateLyrics()
{
    const QPointer<LyricsInfoPageModel> self(this);
    const CustomApiSettings settings =
        AppSettings::isLoaded() ? AppSettings::customApi() : CustomApiSettings();
    const std::unique_ptr<LyricTranslator> translator = createLyricTranslator(settings);
    // Without a translator the flag stays off, so the menu goes on offering "Translate Lyrics".
    if (!translator) {
        if (m_overlay)
            m_overlay->closeOverlayWithInfoToast(pickText(
                u"请配置翻译服务后使用"_s, u"Please configure the translation service to use"_s));
        co_return;
    }
    // A second "Translate Lyrics" while the first still runs asks nothing
    // again: the first shows its result.
    if (m_translating)
        co_return;
    // A translation kept from an earlier run is shown again without a request. A blank result
    // counts as none, so the next choice sends the lines again.
    if (isBlank(m_translated)) {
        setBusy(true);
        // The page may close while the lines are sent: the run keeps its
        // own hold on the cache and the translator.
        const std::shared_ptr<TranslationCache> cache = m_cache;
        // The base text is sent, without offset or separation: composeLyricsInfoText applies both
        // to the result, and an offset already in it would count twice.
        QString translated =
            co_await translateLyrics(modalTranslationOverlay(m_overlay), lyricsInfoBaseText(m_song),
                                     settings.targetLanguage, translator.get(), cache.get());
        if (!self)
            co_return;
        setBusy(false);
        m_translated = std::move(translated);
    }
    m_flags.showTranslation = true;
    Q_EMIT changed();
}

QCoro::Task<> LyricsInfoPageModel::saveLyricsChanges()
{
    if (m_songId.isEmpty())
        co_return;
    // What is saved is what shows now, whatever happens to the page meanwhile.
    const QString text = this->text();
    // With the flag off, the text saved lacks the offset, so the stored one must be kept for later
    // use.
    const bool offsetApplied = m_flags.applyOffset;
    const QString id = m_songId;
    const QPointer<ModalOverlayNotifier> overlay = m_overlay;
    // The stored record is read and changed, not replaced, so its other fields survive the save. A
    // song without a record gets a new one under its id.
    std::optional<LocalSong> local = co_await getLocalSong(id);
    if (!local)
        local = LocalSong(id);
    // The offset is part of the text now.
    if (offsetApplied)
        local->lyricOffset.reset();
    local->savedLyrics = text;
    co_await saveLocalSong(*local);
    // The save needs nothing from the page after its first lines, so it completes and shows its
    // toast even if the page has closed, as long as the overlay lives.
    if (overlay)
        overlay->closeOverlayWithSuccessToast(pickText(u"保存成功"_s, u"Save Success"_s));
}
