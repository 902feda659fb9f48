#pragma once

#include "data/entities.h"
#include "playback/coverpalette.h"
#include "storage/coverkey.h"
#include "ui/shell/routequery.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QQmlEngine;

// The colours of a page from its picture's swatches: the background is the
// first of (dark or light) muted, (dark or light) vibrant, muted, vibrant the
// picture has, as `colors.isDark` asks; the primary colour is the dominant
// swatch and the title colour the text colour that reads on it. Without any
// of the four the colours stay as they are.
PageColors pageColorsFromSwatches(PageColors colors, const CoverSwatches &swatches);

// `colors` filled from the picture file; unchanged without a file. The file is
// read off the UI loop; a picture that does not read (or not within the time
// limit) throws.
QCoro::Task<PageColors> artistPageColors(PageColors colors, std::optional<QString> coverFile);

// The artist a song names: looked up by name on an Audio Station server,
// whose artist ids are names with a number, by id elsewhere.
QCoro::Task<std::optional<LibraryArtist>> findArtistByIdOrName(QString key);

// The "/artist_info" location: the artist's route parameters and its colours.
// Every opener builds its location here.
QString artistDetailLocation(const LibraryArtist &artist, const PageColors &colors);

// The cover key of an artist's picture.
CoverKey artistCoverKey(const Artist &artist);

// What opening the artist page needs of the window. The window's own goes
// through the engine's overlay, the router and the theme; tests record.
class ArtistOpenView {
public:
    virtual ~ArtistOpenView() = default;
    virtual bool isDark() const = 0;
    virtual std::optional<QString> currentSongId() const = 0;
    virtual void showLoadingOverlay() = 0;
    virtual QCoro::Task<> closeModalOverlay() = 0;
    virtual void closeOverlayWithErrorToast(const QString &text) = 0;
    virtual QCoro::Task<CoverFile> loadCover(CoverKey key) = 0;
    virtual void push(const QString &location) = 0;
    virtual void setNowPlayingOpen(bool open) = 0;
};

// The window of `engine` (nothing shows without one).
std::shared_ptr<ArtistOpenView> artistOpenView(QQmlEngine *engine);

// Opens the page of a song's artist (the given song, else the playing one):
// its album artists' ids, or its artists' ids, joined with "/" as one key.
// The loading box shows while the artist and its colours are found; a second
// call while one runs is ignored. A picture that fails gives no colours.
QCoro::Task<> openArtistDetailOfSong(std::shared_ptr<ArtistOpenView> view,
                                     std::optional<QString> songId = std::nullopt);

// Opens an artist a list shows, tinted from the picture the row has loaded;
// no loading box. Serves the artists page and the Similar tab.
QCoro::Task<> openArtistFromList(std::shared_ptr<ArtistOpenView> view, LibraryArtist artist,
                                 std::optional<QString> coverFile);
