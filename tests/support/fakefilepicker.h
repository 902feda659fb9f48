#pragma once

#include "ui/library/filepicker.h"

#include <QStringList>

#include <optional>

// The file dialogs as a test scripts them: each records what it was asked
// ("open <title> <extensions>", "save <title> <name> <extensions>") and
// answers the scripted path, none for a cancel.
class FakeFilePicker : public FilePicker {
public:
    QStringList asked;
    std::optional<QString> answer;

private:
    // A copy: the task's result is moved from what co_return names.
    std::optional<QString> given() const { return answer; }

public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions) override
    {
        asked << QStringLiteral("open ") + title + u' ' + extensions.join(u',');
        co_return given();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QStringList extensions) override
    {
        asked << QStringLiteral("save ") + title + u' ' + suggestedName + u' ' +
                     extensions.join(u',');
        co_return given();
    }
};
