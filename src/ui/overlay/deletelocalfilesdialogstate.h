#pragma once

#include "data/entities.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// "Are you sure you want to delete the local file: <title>?" for one song,
// "... delete 3 local files?" for more.
QString deleteLocalFilesMessage(const QList<LibrarySong> &songs, bool chinese);

// The delete-local-files dialog: its message, the "Also delete from server"
// option (only on the kinds that delete songs on the server) and its two
// buttons. Confirm deletes under the overlay's loading box, which closes
// with the outcome's toast; cancel closes the overlay and deletes nothing.
class DeleteLocalFilesDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openDeleteLocalFilesDialog")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(bool serverOption READ serverOption CONSTANT)
    Q_PROPERTY(bool deleteFromServer READ deleteFromServer NOTIFY deleteFromServerChanged)
    Q_PROPERTY(int songCount READ songCount CONSTANT)
public:
    DeleteLocalFilesDialogState(QList<LibrarySong> songs, QQmlEngine *engine,
                                QObject *parent = nullptr);

    QString message() const;
    bool serverOption() const { return m_serverOption; }
    bool deleteFromServer() const { return m_deleteFromServer; }
    int songCount() const { return int(m_songs.size()); }

    Q_INVOKABLE void toggleDeleteFromServer();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void deleteFromServerChanged();

private:
    QList<LibrarySong> m_songs;
    QPointer<QQmlEngine> m_engine;
    bool m_serverOption = false;
    bool m_deleteFromServer = false;
    bool m_confirmed = false;
};
