#pragma once

#include <QObject>
#include <QQmlEngine>

// The help page's links: the maker's operation guide and the FAQ page that
// the Help menu opens too.
class HelpPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit HelpPageModel(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void openOperationGuide() const;
    Q_INVOKABLE void openFaq() const;
};
