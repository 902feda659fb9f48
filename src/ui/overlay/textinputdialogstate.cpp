/*
 * Runs the confirm step of a text-input dialog, with an optional check that may be asynchronous
 * and may be written in script. Script validators are wrapped to look like C++ ones, so a single
 * path handles both: a confirm sets busy, the check runs, and its message either reopens the
 * dialog for editing or, when there is none, lets the text be submitted. Failures of a check
 * travel as exceptions and end up as messages.
 */
#include "textinputdialogstate.h"

#include "completer.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"

#include <QJSEngine>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// How a promise of a QML validator ended.
struct ScriptOutcome {
    bool rejected = false;
    QJSValue value;
};

// The promise's callbacks land here; owned by the script engine once the
// callbacks hold it.
class PromiseBridge : public QObject {
    Q_OBJECT
public:
    explicit PromiseBridge(std::shared_ptr<Completer<ScriptOutcome>> completer)
        : m_completer(std::move(completer))
    {
    }
    Q_INVOKABLE void resolve(const QJSValue &value) { m_completer->complete({false, value}); }
    Q_INVOKABLE void reject(const QJSValue &value) { m_completer->complete({true, value}); }

private:
    std::shared_ptr<Completer<ScriptOutcome>> m_completer;
};

// Only undefined and null mean that the text passed. Every other value is a message, so a
// validator returning false rejects the text with "false".
std::optional<QString> messageOf(const QJSValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QCoro::Task<std::optional<QString>> runScriptValidator(QJSValue validator,
                                                       QPointer<QJSEngine> engine, QString text)
{
    const QJSValue result = validator.call({QJSValue(text)});
    // A script exception comes back from call() as an error value; it is thrown on here so that
    // validate() shows it like any other failure.
    if (result.isError())
        throw std::runtime_error(result.toString().toStdString());
    // Any object with a callable `then` is treated as a promise; other results are read as the
    // message directly.
    const QJSValue then = result.isObject() ? result.property(u"then"_s) : QJSValue();
    if (!then.isCallable() || !engine)
        co_return messageOf(result);
    auto completer = std::make_shared<Completer<ScriptOutcome>>();
    // An array of two script functions closing over the bridge: index 0 resolves, index 1 rejects.
    // They keep the bridge reachable for as long as the promise holds them.
    const QJSValue callbacks =
        engine
            ->evaluate(u"(function (b) { return [function (v) { b.resolve(v) },"
                       " function (e) { b.reject(e) }] })"_s)
            .call({engine->newQObject(new PromiseBridge(completer))});
    then.callWithInstance(result, {callbacks.property(0), callbacks.property(1)});
    const ScriptOutcome outcome = co_await Completer<ScriptOutcome>::wait(completer);
    if (outcome.rejected)
        throw std::runtime_error(outcome.value.toString().toStdString());
    co_return messageOf(outcome.value);
}

} // namespace

TextInputDialogState::TextInputDialogState(TextInputDialogOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_text(m_options.initialText)
{
}

void TextInputDialogState::setScriptValidator(QJSValue validator, QJSEngine *engine)
{
    if (!validator.isCallable()) {
        m_options.validator = nullptr;
        return;
    }
    QPointer<QJSEngine> guarded(engine);
    m_options.validator = [validator, guarded](QString text) {
        return runScriptValidator(validator, guarded, std::move(text));
    };
}

void TextInputDialogState::setText(const QString &text)
{
    if (text == m_text)
        return;
    // An edit keeps the last message: it is replaced by the next check only.
    const bool couldSubmit = canSubmit();
    // Only a step between empty and non-empty can change canSubmit here: "" to "a" emits both
    // signals, "a" to "ab" just textChanged.
    m_text = text;
    Q_EMIT textChanged();
    if (couldSubmit != canSubmit())
        Q_EMIT stateChanged();
}

void TextInputDialogState::submitInputDialog()
{
    if (m_text.isEmpty() || m_busy || m_submitted)
        return;
    if (!m_options.validator) {
        m_submitted = true;
        Q_EMIT submitted(m_text);
        return;
    }
    // Set before the check starts, because a validator that finishes at once runs validate() to
    // its end inside the next call, and its setBusy(false) has to come last.
    setBusy(true);
    fireAndForget(validate(QPointer(this), m_options.validator, m_text), u"输入校验失败："_s);
}

// Static, with its arguments by value: the coroutine keeps its own validator and text, so it can
// finish after the dialog has been destroyed, which `self` then reveals.
QCoro::Task<> TextInputDialogState::validate(QPointer<TextInputDialogState> self,
                                             TextInputDialogOptions::Validator validator,
                                             QString text)
{
    std::optional<QString> message;
    try {
        message = co_await validator(text);
    } catch (const std::exception &e) {
        // A failing check must not leave the dialog stuck busy: its failure
        // is the message.
        logError(u"输入校验失败："_s + QString::fromUtf8(e.what()));
        message = QString::fromUtf8(e.what());
    } catch (...) {
        logError(u"输入校验失败"_s);
        message = pickText(u"校验失败"_s, u"Check failed"_s);
    }
    if (!self)
        co_return;
    // Assigned on success too, which clears the message of an earlier check; both branches below
    // emit stateChanged for it.
    self->m_errorText = message;
    if (message) {
        self->setBusy(false);
        co_return;
    }
    // Stays busy: the dialog ends now and nothing may start another check.
    Q_EMIT self->stateChanged();
    self->m_submitted = true;
    Q_EMIT self->submitted(text);
}

void TextInputDialogState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT stateChanged();
}

#include "textinputdialogstate.moc"
