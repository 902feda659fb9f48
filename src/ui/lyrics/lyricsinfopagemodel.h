#pragma once

#include "core/enums.h"
#include "data/entities.h"
#include "lyrics/lyrictranslator.h"
#include "ui/overlay/modaloverlaynotifier.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

// How the lyrics info page shows its song's lyric.
struct LyricsInfoFlags {
    bool applyOffset = true;
    bool separate = false;
    bool showTranslation = false;
};

// The song's saved lyric when it has one, else its own lyric, else "".
QString lyricsInfoBaseText(const std::optional<LibrarySong> &song);
// What the page shows, copies and saves, in this order: the base text, the
// translated text in its place (when shown and not blank), the stored offset
// applied, the inline translations separated.
QString composeLyricsInfoText(const std::optional<LibrarySong> &song, const QString &translated,
                              const LyricsInfoFlags &flags);

struct LyricsInfoMenuItem {
    PopupMenuType type;
    QString title;
    bool operator==(const LyricsInfoMenuItem &) const = default;
};
// The page's menu: each flag's item reads as what choosing it does now, then
// "Save Changes".
QList<LyricsInfoMenuItem> lyricsInfoMenuItems(const LyricsInfoFlags &flags, bool chinese);

// Where a song's lyrics info page opens, and the opener the song details
// page's "Lyrics" row calls: pushes that page above the page shown.
QString lyricsInfoLocation(const QString &songId);
void openLyricsInfoPage(const QString &songId);

// A translation run's progress on the app's modal overlay. The box of the
// first line appears; each later line updates that box in place, so the
// overlay does not fade out and in again for every line.
TranslationOverlay modalTranslationOverlay(ModalOverlayNotifier *overlay);

// The lyrics info page: one song's lyric as LRC text, with the stored offset
// applied or not, inline translations separated or not and a machine
// translation shown or not. The translation is asked for at most once per
// page; saving stores the text shown as the song's lyric.
class LyricsInfoPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's "id"; setting it loads the song once.
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool applyOffset READ applyOffset NOTIFY changed)
    Q_PROPERTY(bool separate READ separate NOTIFY changed)
    Q_PROPERTY(bool showTranslation READ showTranslation NOTIFY changed)
    // The menu's rows as {title, value}, value being the PopupMenuType.
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)
    // A translation is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit LyricsInfoPageModel(QObject *parent = nullptr);

    QString songId() const { return m_songId; }
    void setSongId(const QString &id);
    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);
    bool loaded() const { return m_loaded; }
    QString text() const;
    bool applyOffset() const { return m_flags.applyOffset; }
    bool separate() const { return m_flags.separate; }
    bool showTranslation() const { return m_flags.showTranslation; }
    QVariantList menuItems() const;
    bool busy() const { return m_translating; }
    const std::optional<QString> &translatedText() const { return m_translated; }

    // The menu's choice (a PopupMenuType): closes the overlay, then does it.
    Q_INVOKABLE QCoro::QmlTask chooseMenuAction(int type);
    // The toolbar's "Copy".
    Q_INVOKABLE void copyText();
    // A text edit has no line height of its own: sets it on the document's
    // blocks (proportional, 1.5 gives 150 %).
    Q_INVOKABLE void setDocumentLineHeight(QQuickTextDocument *document, double factor) const;

    QCoro::Task<> onLyricsInfoMenuAction(PopupMenuType type);
    QCoro::Task<> runTranslateLyrics();
    QCoro::Task<> saveLyricsChanges();

Q_SIGNALS:
    void songIdChanged();
    void overlayChanged();
    void changed();
    void busyChanged();

private:
    QCoro::Task<> load(QString id);
    void setBusy(bool busy);

    QString m_songId;
    QPointer<ModalOverlayNotifier> m_overlay;
    std::optional<LibrarySong> m_song;
    bool m_loaded = false;
    std::optional<QString> m_translated;
    LyricsInfoFlags m_flags;
    // Shared with a running translation, which may outlive the page.
    std::shared_ptr<TranslationCache> m_cache = std::make_shared<TranslationCache>();
    bool m_translating = false;
};
