/*
 * Declares the QML singleton that picks one of two texts by locale.
 */
#pragma once

#include <QObject>
#include <QQmlEngine>

// The Chinese/English choice for QML: `AppTexts.pick("中文", "English")`.
class AppTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    static AppTexts *create(QQmlEngine *, QJSEngine *);
    bool chinese() const;
    Q_INVOKABLE QString pick(const QString &chinese, const QString &english) const;

private:
    // Private so that the QML engine has to go through create; it would construct a
    // default-constructible singleton directly.
    AppTexts() = default;
};
