#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

class ModalOverlayNotifier;

// What a typed minutes text comes to: none for a text that changes nothing
// (blank, or too large for a whole number), else the number it reads as.
std::optional<int> typedMinutes(const QString &text);

// The long-audio page: from how many minutes a track is long audio, and the
// two switches for long tracks; every change is stored at once.
class LongAudioSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The minimum as the field opens with it.
    Q_PROPERTY(QString minutesText READ minutesText CONSTANT)
    Q_PROPERTY(bool excludeLongAudio READ excludeLongAudio WRITE setExcludeLongAudio NOTIFY changed)
    Q_PROPERTY(bool saveLongAudioProgress READ saveLongAudioProgress WRITE setSaveLongAudioProgress
                   NOTIFY changed)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    explicit LongAudioSettingsState(QObject *parent = nullptr);

    QString minutesText() const { return m_minutesText; }
    bool excludeLongAudio() const;
    void setExcludeLongAudio(bool value);
    bool saveLongAudioProgress() const;
    void setSaveLongAudioProgress(bool value);
    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);

    // Each change of the field's text: 3 minutes or more are stored, less
    // is refused with a toast.
    Q_INVOKABLE void editMinutes(const QString &text);

Q_SIGNALS:
    void changed();
    void overlayChanged();

private:
    QString m_minutesText;
    QPointer<ModalOverlayNotifier> m_overlay;
};
