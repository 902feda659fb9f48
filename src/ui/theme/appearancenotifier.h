#pragma once

#include <QObject>
#include <QQmlEngine>

// Tells the views that the look changed: the theme pages call notify after
// saving a new theme type, background picture or blur. `dark` is the question
// every view asks it: is the look dark?
class AppearanceNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit AppearanceNotifier(QObject *parent = nullptr);
    static AppearanceNotifier *create(QQmlEngine *, QJSEngine *);

    bool dark() const;
    Q_INVOKABLE void notify();

Q_SIGNALS:
    void changed();
    void darkChanged();
};
