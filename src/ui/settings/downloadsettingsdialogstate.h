#pragma once

#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

class ModalOverlayNotifier;

// The download settings dialog: the folder downloads go to and their quality,
// before the songs it was opened with are queued. The folder is read once,
// when the dialog opens; the quality from the settings at every change.
class DownloadSettingsDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDownloadSettingsDialog")
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY folderChanged)
    // One entry per offered quality: {quality, label, selected}.
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY qualityChanged)
    Q_PROPERTY(int songCount READ songCount CONSTANT)
public:
    DownloadSettingsDialogState(QList<LibrarySong> songs, ModalOverlayNotifier *overlay,
                                QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    QVariantList qualities() const;
    int songCount() const { return int(m_songs.size()); }

    // A chip: stores its quality; the selected chip changes nothing.
    Q_INVOKABLE void selectQuality(int quality);
    // "Change": asks for the folder picker when a folder may be chosen.
    Q_INVOKABLE void chooseDownloadLocation();
    // The picker's answer: a folder, or a cancel (an empty URL).
    Q_INVOKABLE void folderChosen(const QUrl &folder);
    Q_INVOKABLE void folderChoiceCancelled();
    // "Start Download": closes the dialog, then queues the songs under the
    // loading overlay and toasts how many were queued.
    Q_INVOKABLE void queueSongsForDownload();

Q_SIGNALS:
    void folderChanged();
    void qualityChanged();
    // The view opens its folder picker, starting in `folder`.
    void folderPickerRequested(const QUrl &folder);

private:
    QCoro::Task<> askForFolder(QPointer<DownloadSettingsDialogState> self);

    QList<LibrarySong> m_songs;
    QPointer<ModalOverlayNotifier> m_overlay;
    QString m_folder;
};

// "Added n songs to download queue" / "共添加 n 首歌曲到下载队列".
QString downloadQueuedToastText(int count, bool chinese);

// Shows the dialog in the modal overlay of `view`'s window for `songs`; ends
// when the dialog has gone. Without a window it does nothing.
QCoro::Task<> showDownloadSettingsDialog(const QObject *view, QList<LibrarySong> songs);
QCoro::Task<> showDownloadSettingsDialog(QQmlEngine *engine, QList<LibrarySong> songs);
