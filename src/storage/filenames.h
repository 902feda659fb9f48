#pragma once

#include <QString>

#include <optional>

// File names made from server data (song ids, suffixes, titles). Every name
// these give is one component that stays inside the folder it is joined to:
// no "/", "\", "..", control characters, CR or LF, at most kMaxFileNameBytes
// bytes of UTF-8, never empty and never only dots.

inline constexpr int kMaxFileNameBytes = 255;

// True for a name that meets the rules above.
bool isSafeFileName(const QString &name);

// A title for a file name, not meant to be read back: separators become "_",
// control characters spaces, runs of dots one dot; cut to the byte limit at a
// character boundary. An empty or dots-only result gives `fallback`, cleaned
// the same way ("_" when that is empty too).
QString sanitizeFileName(const QString &text, const QString &fallback);

// A reversible form of one part of a name (an id, a suffix): every byte but
// letters, digits, "-", "_", "+", "~", "@", ",", "=", spaces and non-ASCII is
// written as "%XX", "." and "%" included, so the text before the first "."
// of a cache file name is always the whole id.
QString encodeFileNamePart(const QString &text);
// The text back; none when `name` is no output of encodeFileNamePart (a
// hashed long id among them).
std::optional<QString> decodeFileNamePart(const QString &name);

// The audio-cache file name of a song: its encoded id, ".", the encoded
// extension. Room is left for the ".part" and ".mime" companions; an id too
// long for that gets a stable hashed name that decodes to none.
QString cacheFileName(const QString &songId, const QString &extension);
// The song id of a cache file name (the part before the first "."), decoded;
// none when it cannot be read back.
std::optional<QString> songIdOfCacheFile(const QString &fileName);

// Whether `path` lies inside `folder` (not the folder itself), compared by
// path components after removing "." and ".." lexically.
bool isInsideFolder(const QString &path, const QString &folder);
