#pragma once

#include "core/utils.h"
#include "data/entities.h"
#include "core/enums.h"
#include "data/serverrecords.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which lyric a song has and where lyric choices go. A song's lyric is the one
// saved for it, else the one in its record; a playing song with neither is
// looked up once, through the media server or the user's own lyric service,
// one first and the other as the fallback.

// The plugin text of every lyric the custom service found.
inline constexpr char16_t kCustomLyricPlugin[] = u"Custom API";

// The queue's current item, as the lookup reads and writes it. The queue
// manager gives it and outlives every lookup. The changes name the item they
// are meant for and are dropped when another item is current by then.
class CurrentItemLyrics {
public:
    virtual ~CurrentItemLyrics() = default;
    // None without a current item.
    virtual std::optional<QString> currentItemId() const = 0;
    virtual std::optional<QString> currentItemLyrics() const = 0;
    virtual void setCurrentItemLyrics(const QString &itemId, const QString &lyrics) = 0;
    // The parsed lyric pair [main, translation], or none.
    virtual void setCurrentItemParsedLyrics(const QString &itemId,
                                            const std::optional<QStringList> &parsedLyrics) = 0;
};

// For the current item's song, freshly read from the library, while its
// refresh (which began with item `itemId`) runs: looks the lyric up when the
// item has none and stores what was found for the song, then gives the item
// its parsed pair. A result that arrives after the current item changed is
// dropped, for the item and the song alike. Failures of the server's reads
// reach the caller.
QCoro::Task<> fetchMissingLyrics(CurrentItemLyrics *queue, LibrarySong song, QString itemId);

// The named arguments of searchLyrics; each left out takes its default.
struct LyricSearch {
    // Not given: chosen from the settings. Without a custom lyric address the
    // server is asked whatever this says.
    std::optional<DataSourceType> source;
    std::optional<QString> title;  // the song's title
    std::optional<QString> artist; // the song's artists joined with "/"
    int count = 1;
};

// The source whose list it is, and the list (possibly empty).
using LyricSearchResult = Pair<DataSourceType, QList<LyricsInfo>>;

// Refreshes the song from the server first, then asks one source and, when it
// has nothing, the other. (none, []) without a server or offline. Failures of
// the server's reads reach the caller; the custom service's are logged and
// count as an empty answer.
QCoro::Task<LyricSearchResult> searchLyrics(LibrarySong song, LyricSearch search = {});

struct CustomLyricRequest {
    QString album;
    QString artist;
    std::optional<QString> authentication; // the "Authorization" value, when set
    int duration = 0;                      // whole seconds
    int limit = 1;
    std::optional<QString> path;
    QString title;
    QString url;
};

// A GET on the user's lyric service. A JSON answer is a list of lyrics; text
// is one lyric when it is plain text or carries time tags, and nothing else
// (an error page is no lyric). Never fails: failures are logged, masked, and
// give an empty list.
QCoro::Task<QList<LyricsInfo>> searchCustomLyricApi(CustomLyricRequest request);

struct LyricConfirmation {
    QString album;
    QString artist;
    std::optional<QString> authentication;
    QString lyrics;
    std::optional<QString> lyricsId;
    QString path;
    QString title;
    QString url;
};

// POSTs the chosen lyric to the user's confirmation address. True on success;
// a failure is logged and gives false.
QCoro::Task<bool> uploadLyricsConfirmation(LyricConfirmation confirmation);

// The lyric search dialog, as choosing a lyric needs it: the item that was
// playing when it opened, and its overlay.
struct LyricChoiceDialog {
    QString itemId;
    QString title;
    QString artist; // the item's artists text
    QString album;
    QString path; // "" when the item has none
    // Gives the dialog's item its lyric and parsed pair.
    std::function<void(const QString &lyrics, const QStringList &parsedLyrics)> setItemLyrics = {};
    std::function<void()> closeModalOverlay = {};
    std::function<void(const QString &message)> closeOverlayWithErrorToast = {};
};

// "暂无歌词" / "No lyrics": the saved lyric of a song whose lyric the user
// disabled, so that no lookup runs for it again.
QString noLyricsText();

// Saves the chosen lyric (none: the user disabled the lyric) for the dialog's
// song, applies it to the dialog's item, lets the lyric views rebuild, closes
// the dialog and, when a confirmation address is set, reports the choice
// there.
QCoro::Task<> applyChosenLyrics(LyricChoiceDialog dialog, std::optional<QString> lyric,
                                std::optional<QString> lyricsId = std::nullopt);
