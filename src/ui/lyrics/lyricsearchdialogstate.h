#pragma once

#include "core/enums.h"
#include "data/serverrecords.h"
#include "lyricstext/lyricreadermodel.h"
#include "lyricviewstyle.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <optional>
#include <vector>

class ModalOverlayNotifier;
class PlayerManager;

// The lyric search dialog's state: the item that was playing when it opened
// (fixed for its life), the two search fields, the results (one row each,
// with the preview's timed lines), the page the user settled on, and the
// preview position (the playing position while the dialog's item plays,
// else 3 s in).
class LyricSearchDialogState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasItem READ hasItem CONSTANT)
    Q_PROPERTY(QString itemTitle READ itemTitle CONSTANT)
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)
    Q_PROPERTY(QString artistText READ artistText WRITE setArtistText NOTIFY artistTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    // DataSourceType as its index, -1 before the first search chose one.
    Q_PROPERTY(int source READ sourceIndex NOTIFY sourceChanged)
    // The link to the other source shows only with a custom lyric address.
    Q_PROPERTY(bool showsSourceLink READ showsSourceLink NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceLinkText READ sourceLinkText NOTIFY sourceChanged)
    Q_PROPERTY(double previewPositionMs READ previewPositionMs NOTIFY previewPositionChanged)
    // The previews' look: the lyric style in the theme's colours.
    Q_PROPERTY(LyricViewStyle style READ style NOTIFY styleChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ArtistRole,
        LyricIdRole,
        // [{mainText, translation}], the timed lines of the preview.
        LinesRole,
        // The whole lyric when it has no timed lines, else "".
        PlainTextRole,
    };

    // The preview position of a song that is not playing.
    static constexpr qint64 idlePreviewMs = 3000;
    static constexpr int resultLimit = 10;

    explicit LyricSearchDialogState(QObject *parent = nullptr);
    // Tests give their own engine and overlay.
    LyricSearchDialogState(PlayerManager &manager, ModalOverlayNotifier *overlay,
                           QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasItem() const { return !m_itemId.isEmpty(); }
    QString itemId() const { return m_itemId; }
    QString itemTitle() const { return m_itemTitle; }
    QString titleText() const { return m_titleText; }
    void setTitleText(const QString &text);
    QString artistText() const { return m_artistText; }
    void setArtistText(const QString &text);
    bool loading() const { return m_loading; }
    int selected() const { return m_selected; }
    void setSelected(int index);
    int resultCount() const { return int(m_results.size()); }
    const QList<LyricsInfo> &results() const { return m_results; }
    std::optional<DataSourceType> source() const { return m_source; }
    int sourceIndex() const { return m_source ? int(*m_source) : -1; }
    bool showsSourceLink() const;
    QString sourceLinkText() const;
    double previewPositionMs() const { return double(m_previewMs); }
    LyricViewStyle style() const { return m_style; }

    // The preview line of a result at a position; -1 without timed lines.
    Q_INVOKABLE int lineIndexAt(int row, double positionMs) const;

    // Searches with the two fields (10 results); a second call while one
    // runs does nothing. The task ends when the search has.
    QCoro::Task<> runLyricSearch();
    Q_INVOKABLE void search();
    // "Save": the selected result becomes the song's lyric; with none, the
    // info toast "No lyrics found" closes the dialog.
    Q_INVOKABLE void useChosenLyricsResult();
    // The song's lyric becomes "No lyrics", so no lookup runs for it again.
    Q_INVOKABLE void disableLyrics();
    // Server when custom, else custom; then searches again.
    Q_INVOKABLE void toggleSource();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void titleTextChanged();
    void artistTextChanged();
    void loadingChanged();
    void selectedChanged();
    void resultsChanged();
    void sourceChanged();
    void previewPositionChanged();
    void styleChanged();

private:
    ModalOverlayNotifier *overlay() const;
    void setLoading(bool loading);
    void setResults(QList<LyricsInfo> results);
    void setSource(std::optional<DataSourceType> source);
    void readStyle();
    void updatePreviewPosition(std::optional<qint64> playingMs = std::nullopt);
    QCoro::Task<> apply(std::optional<QString> lyric, std::optional<QString> lyricsId);

    PlayerManager &m_manager;
    QPointer<ModalOverlayNotifier> m_overlay;
    bool m_ownOverlayLookup = false;
    QString m_itemId;
    QString m_itemTitle;
    QString m_itemArtist;
    QString m_itemAlbum;
    QString m_itemPath;
    QString m_titleText;
    QString m_artistText;
    bool m_loading = false;
    int m_selected = 0;
    std::optional<DataSourceType> m_source;
    QList<LyricsInfo> m_results;
    std::vector<LyricReaderModel> m_previews;
    // An untimed result's text as shown, bounded; the result keeps its own.
    QStringList m_plainTexts;
    qint64 m_previewMs = idlePreviewMs;
    LyricViewStyle m_style;
};
