#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QQmlEngine;

// The platform's file dialogs: the file chosen, or none when the user
// cancelled. Tests script the answers.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // One existing file with one of the extensions ("m3u", no dot).
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) = 0;
    // A file to write, offering `suggestedName` in the dialog's folder.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                         QStringList extensions) = 0;
};

// The dialogs of the window of `engine` (none shows without one), or the
// picker installed with setFilePicker.
std::shared_ptr<FilePicker> filePicker(QQmlEngine *engine);
void setFilePicker(std::shared_ptr<FilePicker> picker);
