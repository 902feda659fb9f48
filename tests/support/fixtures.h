#pragma once

#include <QString>

// The one way a test finds its fixtures: the path of a file or folder under
// tests/fixtures, as in fixturePath(u"plex/library_sections.xml"_s).
QString fixturePath(const QString &relative);
