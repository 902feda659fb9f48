/*
 * Joins a relative path onto the compile-time fixtures folder, without checking that it exists.
 */
#include "fixtures.h"

QString fixturePath(const QString &relative)
{
    return QStringLiteral(VELLORIA_FIXTURES_DIR "/") + relative;
}
