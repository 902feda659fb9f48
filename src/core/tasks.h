#pragma once

#include <QCoroTask>
#include <QString>

// Starts a task nobody awaits; a failure is logged with the given Chinese
// message in front, so no exception is lost silently.
void fireAndForget(QCoro::Task<> task, QString failureMessage);
