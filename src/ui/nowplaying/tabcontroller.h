/*
 * Keeps one index within a fixed range and signals only real changes, so a binding that writes the
 * value back does not loop.
 */
#pragma once

#include <QObject>
#include <QQmlEngine>

// The selected tab of a fixed number of tabs.
class TabController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the now-playing model")
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int length READ length CONSTANT)
public:
    // The caller gives a starting index from 0 to length - 1; only setIndex checks the range.
    TabController(int length, int index, QObject *parent = nullptr)
        : QObject(parent), m_length(length), m_index(index)
    {
    }

    int index() const { return m_index; }
    int length() const { return m_length; }
    // An index outside the tabs is ignored.
    void setIndex(int index)
    {
        if (index < 0 || index >= m_length || index == m_index)
            return;
        m_index = index;
        Q_EMIT indexChanged();
    }
    // With 3 tabs this is true at index 2.
    bool onLastTab() const { return m_index == m_length - 1; }

Q_SIGNALS:
    void indexChanged();

private:
    int m_length;
    int m_index;
};
