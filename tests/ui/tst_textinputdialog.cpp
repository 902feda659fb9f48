/*
 * Drives the confirm step of TextInputDialogState with coroutine validators that answer at once,
 * throw, or wait for the test. A validator gives a message to refuse the text and nullopt to
 * accept it; acceptance ends in the submitted signal. The waiting validator shares g_pending with
 * the tests, which must set it before they submit.
 */
#include "logcapture.h"
#include "testenvironment.h"
#include "ui/overlay/completer.h"
#include "ui/overlay/textinputdialogstate.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Refuses up to three characters. It never suspends, so the tests can check the outcome right
// after submitInputDialog returns.
QCoro::Task<std::optional<QString>> refuseShort(QString text)
{
    if (text.size() < 4)
        co_return u"Too short"_s;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> failing(QString)
{
    throw std::runtime_error("keychain locked");
    // Never reached, but the co_return makes this function a coroutine. The exception is therefore
    // kept in the task and thrown where the task is awaited, not at the call.
    co_return std::nullopt;
}

// A check that ends when the test says so.
std::shared_ptr<Completer<std::optional<QString>>> g_pending;
QCoro::Task<std::optional<QString>> waiting(QString)
{
    co_return co_await Completer<std::optional<QString>>::wait(g_pending);
}
} // namespace

// The confirm step of the text-input dialog with a C++ validator, as the
// password page uses it.
class TestTextInputDialog : public QObject {
    Q_OBJECT

    static TextInputDialogOptions options(TextInputDialogOptions::Validator validator)
    {
        TextInputDialogOptions o;
        o.title = u"Change Password"_s;
        o.hint = u"New password"_s;
        o.obscure = true;
        o.validator = std::move(validator);
        return o;
    }

private Q_SLOTS:
    void aMessageKeepsItOpenUntilTheTextPasses()
    {
        TextInputDialogState state(options(refuseShort));
        QSignalSpy submitted(&state, &TextInputDialogState::submitted);
        // The text is still empty, so there is nothing to submit and the call below has no effect.
        QVERIFY(!state.canSubmit());
        state.submitInputDialog();
        QCOMPARE(submitted.size(), 0);
        state.setText(u"abc"_s);
        state.submitInputDialog();
        QCOMPARE(state.errorText(), u"Too short"_s);
        QVERIFY(!state.busy());
        QVERIFY(state.showsTipLine());
        QCOMPARE(submitted.size(), 0);
        state.setText(u"abcd"_s);
        // Typing does not clear the message; it stays until the next check has answered.
        QCOMPARE(state.errorText(), u"Too short"_s);
        state.submitInputDialog();
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.first().first().toString(), u"abcd"_s);
        // Ended: nothing starts another check.
        state.submitInputDialog();
        QCOMPARE(submitted.size(), 1);
    }

    void aThrowingValidatorIsLoggedShownAndLeavesItUsable()
    {
        LogCapture log;
        TextInputDialogState state(options(failing));
        state.setText(u"secret"_s);
        state.submitInputDialog();
        QVERIFY(!state.busy());
        // The dialog treats the exception like a refusal: its text becomes the message, and the
        // user can try again.
        QVERIFY(state.canSubmit());
        QCOMPARE(state.errorText(), u"keychain locked"_s);
        QVERIFY(state.showsTipLine());
        QVERIFY(log.contains(u"输入校验失败：keychain locked"_s));
    }

    void onlyOneCheckRunsAtATime()
    {
        g_pending = std::make_shared<Completer<std::optional<QString>>>();
        TextInputDialogState state(options(waiting));
        QSignalSpy submitted(&state, &TextInputDialogState::submitted);
        // Counts the state changes that find the dialog busy. It stays at 1 if the second submit
        // starts no check of its own.
        int checks = 0;
        connect(&state, &TextInputDialogState::stateChanged, this,
                [&] { checks += state.busy() ? 1 : 0; });
        state.setText(u"hunter2"_s);
        state.submitInputDialog();
        QVERIFY(state.busy());
        QVERIFY(!state.canSubmit());
        state.submitInputDialog();
        QCOMPARE(checks, 1);
        g_pending->complete(std::nullopt);
        // Completing resumes the waiting coroutine directly, so the signal is there without
        // running the event loop.
        QCOMPARE(submitted.size(), 1);
        // After an accepted text the dialog stays busy, which keeps further submits out.
        QVERIFY(state.busy());
    }

    // The dialog went away while its check ran: the late answer finds nothing.
    void aCheckOutlivingItsDialog()
    {
        g_pending = std::make_shared<Completer<std::optional<QString>>>();
        auto state = std::make_unique<TextInputDialogState>(options(waiting));
        state->setText(u"x"_s);
        state->submitInputDialog();
        // The validator is still suspended here. Its answer arrives after the state is destroyed,
        // so the code that resumes must not touch the state.
        state.reset();
        g_pending->complete(u"late"_s);
    }
};

VELLORIA_TEST_MAIN(TestTextInputDialog)
#include "tst_textinputdialog.moc"
