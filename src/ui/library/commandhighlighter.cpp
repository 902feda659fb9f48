/*
 * Colours the background of one character range in a text document without changing its text.
 * CommandHighlighter keeps the document and the range, and each setter that changes one of them
 * goes through apply() to a RangeHighlighter, which repaints the document. Positions count from
 * the start of the document and the end is exclusive.
 */
#include "commandhighlighter.h"

#include <QSyntaxHighlighter>
#include <QTextDocument>

class RangeHighlighter : public QSyntaxHighlighter {
public:
    explicit RangeHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

    void setRange(int start, int end, const QColor &color)
    {
        m_start = start;
        m_end = end;
        m_format.setBackground(color);
        rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // A path with a newline spans blocks: each paints its own share.
        const int blockStart = currentBlock().position();
        // Positions turn from document to block: a range 5 to 15 in a block starting at 10 with 20
        // characters paints 0 to 5. A block outside the range gets from >= to and stays plain.
        const int from = std::max(m_start - blockStart, 0);
        const int to = std::min<int>(m_end - blockStart, int(text.size()));
        if (from < to)
            setFormat(from, to - from, m_format);
    }

private:
    int m_start = 0;
    int m_end = 0;
    QTextCharFormat m_format;
};

CommandHighlighter::CommandHighlighter(QObject *parent) : QObject(parent)
{
}

CommandHighlighter::~CommandHighlighter() = default;

void CommandHighlighter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    // The guarded pointer turns null on deletion, so without a new document apply() does nothing.
    delete m_highlighter;
    if (document && document->textDocument())
        m_highlighter = new RangeHighlighter(document->textDocument());
    // A new highlighter starts with an empty range and needs the current one.
    apply();
    Q_EMIT changed();
}

void CommandHighlighter::setStart(int start)
{
    if (m_start == start)
        return;
    m_start = start;
    apply();
    Q_EMIT changed();
}

void CommandHighlighter::setEnd(int end)
{
    if (m_end == end)
        return;
    m_end = end;
    apply();
    Q_EMIT changed();
}

void CommandHighlighter::apply()
{
    if (m_highlighter)
        m_highlighter->setRange(m_start, m_end, color());
}
