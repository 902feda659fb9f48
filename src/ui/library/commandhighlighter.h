#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>

#include <memory>

class RangeHighlighter;

// Paints one range of a plain-text TextEdit's document, so that a command
// stays plain, selectable text while the part that differs stands out.
class CommandHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(int start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(int end READ end WRITE setEnd NOTIFY changed)
    // Red at 40 % opacity.
    Q_PROPERTY(QColor color READ color CONSTANT)
public:
    explicit CommandHighlighter(QObject *parent = nullptr);
    ~CommandHighlighter() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    int start() const { return m_start; }
    void setStart(int start);
    int end() const { return m_end; }
    void setEnd(int end);
    QColor color() const { return QColor(255, 0, 0, 102); }

Q_SIGNALS:
    void changed();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    int m_start = 0;
    int m_end = 0;
    QPointer<RangeHighlighter> m_highlighter;
};
