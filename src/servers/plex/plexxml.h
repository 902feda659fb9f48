#pragma once

#include "servers/xmlelement.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Readers for Plex replies: every value the records need lives in attributes.

// Parses a whole reply; fails (XmlParseError) on text that is not well-formed
// XML and on a document without a root element ("Empty XML document").
XmlElement parsePlexXml(const QString &text);

// Reads a list reply as parsePlexXml does, with the same failures, but hands
// every child of the root element to `entry` as it streams past, each read
// into an element of its own and dropped after; the root comes back with its
// attributes only.
XmlElement readPlexEntries(const QString &text,
                           const std::function<void(const XmlElement &entry)> &entry);

// The attribute's text, or the fallback when it is absent.
QString plexText(const XmlElement &element, QStringView attribute,
                 const QString &fallback = QString());
// Plex writes booleans as "1"; anything else, absence included, is false.
bool plexFlag(const XmlElement &element, QStringView attribute);

// Strict integers: absent gives the fallback (or none); present but not a
// decimal integer fails the reading.
std::optional<qint64> plexOptionalInteger(const XmlElement &element, QStringView attribute);
qint64 plexInteger(const XmlElement &element, QStringView attribute, qint64 fallback);

std::vector<const XmlElement *> plexChildrenNamed(const XmlElement &element, QStringView name);
