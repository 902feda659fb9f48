#pragma once

#include "core/enums.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class ModalOverlayNotifier;

QString feedbackTypeLabel(FeedbackType type, bool chinese);

// Where feedback mails go.
QString feedbackMailAddress();
// The mail link: the subject "【Velloriav<version>+<build>】【<type label>】"
// and an empty body, every character outside the unreserved set escaped, so
// that a mail client reads the "+" as a plus and not as a blank.
QString feedbackMailLink(const QString &version, const QString &build, FeedbackType type,
                         bool chinese);

// The feedback page: the chosen type (none at first) and the presses of
// "Send by Email" made without one; the third shows the way to the latest log.
class FeedbackPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int chosenType READ chosenType WRITE choose NOTIFY changed)
    Q_PROPERTY(bool showsLatestLog READ showsLatestLog NOTIFY changed)
    // The type rows as {value, label}, in declaration order.
    Q_PROPERTY(QVariantList typeChoices READ typeChoices CONSTANT)
    Q_PROPERTY(ModalOverlayNotifier *overlay MEMBER m_overlay)
public:
    explicit FeedbackPageState(QObject *parent = nullptr);

    // -1 while none is chosen.
    int chosenType() const { return m_chosen; }
    void choose(int type);
    int pressesWithoutType() const { return m_pressesWithoutType; }
    bool showsLatestLog() const { return m_pressesWithoutType >= 3; }
    QVariantList typeChoices() const;

    Q_INVOKABLE void sendFeedbackMail();
    Q_INVOKABLE void openIssuePage() const;

Q_SIGNALS:
    void changed();

private:
    int m_chosen = -1;
    int m_pressesWithoutType = 0;
    QPointer<ModalOverlayNotifier> m_overlay;
};
