#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <functional>

// Opens a web or mail link in the system's default program. Only http,
// https and mailto links are opened (some come from server data); anything
// else is refused and logged. Never fails: a failure is only a log line.
void openExternalLink(const QString &url);

// The system's URL opener; tests put a recorder here. Null: QDesktopServices.
void setExternalLinkOpener(std::function<bool(const QUrl &)> opener);

// openExternalLink for QML.
class ExternalLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void open(const QString &url) { openExternalLink(url); }
};
