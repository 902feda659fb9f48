#pragma once

#include "data/serverrecords.h"
#include "servers/xmlelement.h"

// Subsonic XML elements to the shared records. Every value comes from an
// attribute; a missing attribute takes the field's default, and an attribute
// that must be a number and is not one throws MSError (responseParseError),
// which fails the whole operation: one bad song fails its page.

// A "song" or "entry" element.
Song songFromSubsonicElement(const XmlElement &element);
// An "album" element, or any child of an album list.
Album albumFromSubsonicElement(const XmlElement &element);
// An "artist" or "similarArtist" element.
Artist artistFromSubsonicElement(const XmlElement &element);
// A "playlist" element.
Playlist playlistFromSubsonicElement(const XmlElement &element);

// A "scanStatus" element; its last scan only when `readLastScan`.
ScanStatus scanStatusFromSubsonicElement(const XmlElement &element, bool readLastScan);
