#pragma once

#include "core/enums.h"

#include <QString>

#include <optional>

// What a picture is loaded for.
struct CoverKey {
    CoverType type = CoverType::album;
    QString id; // the album, artist or song id
    std::optional<QString> coverArtId;
    std::optional<QString> title;       // the album title for an album cover
    std::optional<QString> artistNames; // joined with "/"
    bool operator==(const CoverKey &) const = default;
};

// What a cover load gives: the picture's URL and the cached file, each none
// when there is none. A missing picture is not a failure.
struct CoverFile {
    std::optional<QString> url;
    std::optional<QString> file;
    bool operator==(const CoverFile &) const = default;
};
