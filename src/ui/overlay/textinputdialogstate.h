#pragma once

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <optional>

// What a text-input dialog asks for.
struct TextInputDialogOptions {
    // Checks the entered text; a returned text is the message that keeps the
    // dialog open. Pass a plain function or a lambda calling a coroutine
    // function with its arguments by value.
    using Validator = std::function<QCoro::Task<std::optional<QString>>(QString text)>;

    QString hint;
    QString initialText;
    QString title;
    std::optional<QString> tip; // the line under the field
    bool obscure = false;       // a password: "•" for every character
    Validator validator;
};

// The state of one open text-input dialog: its text, the validator's last
// message and the busy flag while the validator runs. The confirm step runs
// at most one check at a time and ends the dialog at most once.
class TextInputDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by showTextInputDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString initialText READ initialText CONSTANT)
    Q_PROPERTY(QString tip READ tip CONSTANT)
    Q_PROPERTY(bool hasTip READ hasTip CONSTANT)
    Q_PROPERTY(bool obscure READ obscure CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
    // The line under the field: with a tip, or to show a failed check.
    Q_PROPERTY(bool showsTipLine READ showsTipLine NOTIFY stateChanged)
public:
    explicit TextInputDialogState(TextInputDialogOptions options, QObject *parent = nullptr);

    // A QML validator: a function of the text giving a message, none
    // (null, undefined) or a promise of either.
    void setScriptValidator(QJSValue validator, QJSEngine *engine);

    QString title() const { return m_options.title; }
    QString hint() const { return m_options.hint; }
    QString initialText() const { return m_options.initialText; }
    QString tip() const { return m_options.tip.value_or(QString()); }
    bool hasTip() const { return m_options.tip.has_value(); }
    bool obscure() const { return m_options.obscure; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    bool busy() const { return m_busy; }
    bool canSubmit() const { return !m_text.isEmpty() && !m_busy; }
    bool showsTipLine() const { return hasTip() || hasError(); }

    // The confirm button and Return: nothing for an empty text or while a
    // check runs; else the validator, and `submitted` unless it objects.
    Q_INVOKABLE void submitInputDialog();

Q_SIGNALS:
    void textChanged();
    void stateChanged();
    // The dialog ends with this text.
    void submitted(const QString &text);

private:
    static QCoro::Task<> validate(QPointer<TextInputDialogState> self,
                                  TextInputDialogOptions::Validator validator, QString text);
    void setBusy(bool busy);

    TextInputDialogOptions m_options;
    QString m_text;
    std::optional<QString> m_errorText;
    bool m_busy = false;
    bool m_submitted = false;
};
