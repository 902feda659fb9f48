#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// A byte count as people read it: "0 B", "1023 B", "1.5 KB", "5 TB". The
// largest unit is TB, so a count of 1024^5 bytes or more is a number of TB.
QString formatFileSize(double bytes, int decimals = 0);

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
