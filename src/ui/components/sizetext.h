/*
 * Gives QML access to formatFileSize through a stateless singleton; decimals defaults to 0, so
 * format(1536), 1.5 in KB, reads "2 KB".
 */
#pragma once

#include "core/utils.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

// formatFileSize for QML: `SizeText.format(bytes, 1)`.
class SizeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SizeText(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString format(double bytes, int decimals = 0) const
    {
        return formatFileSize(bytes, decimals);
    }
};
