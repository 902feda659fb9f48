/*
 * Awaits a user action and turns its exception into a log line and a toast. The two texts are
 * built separately, so the log can keep the HTTP client's description while the toast shows a
 * shorter, localized or masked one.
 */
#include "errortoast.h"

#include "core/localization.h"
#include "core/logging.h"
#include "core/masking.h"
#include "servers/httptypes.h"
#include "servers/mserror.h"
#include "toastlist.h"

using namespace Qt::StringLiterals;

namespace {
// What the log keeps of a failure: the HTTP client's masked description.
QString logTextOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return errorMessageOf(e);
    } catch (...) {
    }
    // Reached only for a thrown value that is not one of the types above.
    return u"未知错误"_s;
}
} // namespace

QString errorToastText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        const std::optional<MSErrorInfo> &info = e.error();
        if (info && info->type == MSExceptionType::notFound && currentLocalizations())
            return currentLocalizations()->localeName() == u"zh"_s
                       ? u"请求的资源不存在"_s
                       : u"Request resource not found"_s;
        // Server texts can quote a request; its secrets stay off the screen.
        return e.message() ? maskSecrets(*e.message()) : QString();
    } catch (const std::exception &e) {
        return errorMessageOf(e);
    } catch (...) {
    }
    return pickText(u"未知错误"_s, u"Unknown error"_s);
}

QCoro::Task<bool> runWithErrorToast(QCoro::Task<> request)
{
    // Carried out of the handler as a pointer, because the failure is rethrown twice below: once
    // for the log text and once for the toast text.
    std::exception_ptr failure;
    try {
        co_await std::move(request);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(u"操作失败："_s + logTextOf(failure));
    showErrorToast(errorToastText(failure));
    co_return false;
}
