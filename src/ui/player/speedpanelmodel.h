#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

class PlayerManager;

// "1.0x", "0.8x", "1.5x": the speed in its shortest decimal text, whole
// numbers with ".0".
QString playbackSpeedText(double speed);

// The playback-speed sheet: the speed read from the current output when the
// sheet opens (1.0 without one), a slider from 0 to 2 in steps of 0.1 and
// five presets. Each change reaches the output at once; 0 cannot be applied,
// so a slider released below 0.1 sets 0.1.
class SpeedPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openSpeedPanel")
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
public:
    static constexpr double minimumSpeed = 0.1;
    static constexpr double maximumSpeed = 2.0;

    explicit SpeedPanelModel(PlayerManager &manager, QObject *parent = nullptr);

    double speed() const { return m_speed; }
    QString speedText() const { return playbackSpeedText(m_speed); }
    // {value, label, selected: false}; the view compares with `speed`.
    QVariantList presets() const;

    // The slider while dragged: the shown speed follows, nothing is applied.
    Q_INVOKABLE void dragTo(double value);
    // The slider released at `value`.
    Q_INVOKABLE void release(double value);
    Q_INVOKABLE void choosePreset(double value);

    // Sets the speed on the current output; nothing without one.
    QCoro::Task<> applySpeedSelection();

Q_SIGNALS:
    void speedChanged();

private:
    void setSpeed(double speed);

    PlayerManager &m_manager;
    double m_speed = 1.0;
};
