#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// The text an error toast shows for a failed user action: "请求的资源不存在" /
// "Request resource not found" for a server's not-found once the window's
// localizations are set, else the HTTP client's message (possibly empty), else
// the failure's own text.
QString errorToastText(std::exception_ptr failure);

// The one place where a user action's failure becomes a toast: awaits the
// request; true when it succeeded. A failure is logged, shown as an error
// toast, and gives false; it never escapes.
QCoro::Task<bool> runWithErrorToast(QCoro::Task<> request);
