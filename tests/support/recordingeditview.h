/*
 * Stands in for the playlist edit view: each call appends one line to a journal, shows nothing and
 * finishes without waiting. A test owns the EditJournal, sets the answers in it, hands it to the
 * view and afterwards compares the steps. Other recorders can write to the same journal, which
 * puts their steps in one order with the view's.
 */
#pragma once

#include "ui/library/playlisteditview.h"

#include <QStringList>

#include <optional>

// Every step the playlist operations take, in order: what the window shows
// and the syncs that bring the library in line. Questions answer as scripted.
struct EditJournal {
    QStringList steps;
    bool confirm = true;
    // An empty optional scripts a name question that ends without a name.
    std::optional<QString> name = QStringLiteral("Mix");
};

class RecordingEditView : public PlaylistEditView {
public:
    // The journal is held by reference and must outlive the view.
    explicit RecordingEditView(EditJournal &journal) : m_journal(journal) {}
    void showLoadingOverlay() override { m_journal.steps << QStringLiteral("loading"); }
    QCoro::Task<> closeModalOverlay() override
    {
        // A QCoro task runs as soon as it is called, so the step is recorded at the call and not
        // at the co_await.
        m_journal.steps << QStringLiteral("close");
        co_return;
    }
    void closeOverlayWithInfoToast(const QString &text) override
    {
        m_journal.steps << QStringLiteral("info: ") + text;
    }
    void closeOverlayWithSuccessToast(const QString &text) override
    {
        m_journal.steps << QStringLiteral("success: ") + text;
    }
    void closeOverlayWithErrorToast(const QString &text) override
    {
        m_journal.steps << QStringLiteral("error: ") + text;
    }
    QCoro::Task<bool> confirmRemoval(QString message) override
    {
        m_journal.steps << QStringLiteral("ask: ") + message;
        // Read when the question is asked, so a test can change the answer between two questions.
        const bool confirm = m_journal.confirm;
        co_return confirm;
    }
    QCoro::Task<std::optional<QString>> askPlaylistName(QString title, QString initial) override
    {
        // Title "New" with initial text "Mix 1" is recorded as "name: New|Mix 1".
        m_journal.steps << QStringLiteral("name: ") + title + u'|' + initial;
        // A copy: the task's result is moved from what co_return names.
        std::optional<QString> name = m_journal.name;
        co_return name;
    }
    QCoro::Task<> showAddToPlaylistSheet(QStringList ids) override
    {
        m_journal.steps << QStringLiteral("sheet: ") + ids.join(u',');
        co_return;
    }
    QCoro::Task<> showDeleteSongsDialog(QList<LibrarySong> songs) override
    {
        m_journal.steps << QStringLiteral("delete dialog: ") + idsOf(songs);
        co_return;
    }
    QCoro::Task<> showDownloadDialog(QList<LibrarySong> songs) override
    {
        m_journal.steps << QStringLiteral("download dialog: ") + idsOf(songs);
        co_return;
    }

private:
    // Two songs with ids a and b give "a,b"; no songs give an empty string, which leaves just the
    // step's label.
    static QString idsOf(const QList<LibrarySong> &songs)
    {
        QStringList ids;
        for (const LibrarySong &song : songs)
            ids << song.id;
        return ids.join(u',');
    }
    EditJournal &m_journal;
};
