#pragma once

#include "data/serverrecords.h"
#include "servers/xmlelement.h"

class SharedTexts;

// Subsonic XML elements to the shared records. Every value comes from an
// attribute; a missing attribute takes the field's default, and an attribute
// that must be a number and is not one throws MSError (responseParseError),
// which fails the whole operation: one bad song fails its page. Each reads a
// parsed element or the element a list reader stands on.

// A "song" or "entry" element.
Song songFromSubsonicElement(const XmlAttributeView &element);
// The same, with the texts it shares with the other songs of its reply.
Song songFromSubsonicElement(const XmlAttributeView &element, SharedTexts &shared);
// An "album" element, or any child of an album list.
Album albumFromSubsonicElement(const XmlAttributeView &element);
// An "artist" or "similarArtist" element.
Artist artistFromSubsonicElement(const XmlAttributeView &element);
// A "playlist" element.
Playlist playlistFromSubsonicElement(const XmlAttributeView &element);

// A "scanStatus" element; its last scan only when `readLastScan`.
ScanStatus scanStatusFromSubsonicElement(const XmlAttributeView &element, bool readLastScan);
