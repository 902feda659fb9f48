#pragma once

#include "data/entities.h"

#include <QRgb>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The colours a detail page is opened with.
struct PageColors {
    bool isDark = false;
    std::optional<QRgb> backgroundColor;
    std::optional<QRgb> titleColor;
    std::optional<QRgb> primaryColor;

    bool operator==(const PageColors &) const = default;
};

// Page arguments travel in the location's query as text. A number that does not
// read gives the field's default; it never fails the page.

// The artist of "/artist_info", "/duplicate_detection" and "/unorganized_detail".
LibraryArtist artistFromRouteQuery(const QVariantMap &query);

// The colours of "/artist_info": "isDark" is "true" or not; each colour is its
// 32-bit value as decimal text.
PageColors artistColorsFromRouteQuery(const QVariantMap &query);
QVariantMap pageColorsToQuery(const PageColors &colors);

// "songIds" split at every ","; none without the key.
std::optional<QStringList> songIdsFromRouteQuery(const QVariantMap &query);
