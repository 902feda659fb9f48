#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The preamplifier's range and step, in dB.
inline constexpr double kPreampMin = -15.0;
inline constexpr double kPreampMax = 15.0;

// The preamplifier as shown: clamped to its range, one decimal and " dB";
// a value that rounds to zero reads "0.0", never "-0.0".
QString preampValueText(double decibels);

// The replay-gain settings page over the held settings group. Every change
// the user finishes is saved and followed by one VolumeChangedEvent, so the
// playback volume follows; the preamplifier moves in memory while its slider
// is dragged and is saved once, when the drag ends.
class ReplayGainSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enable READ enable NOTIFY changed)
    Q_PROPERTY(bool preferAlbumGain READ preferAlbumGain NOTIFY changed)
    Q_PROPERTY(bool preferTrackGain READ preferTrackGain NOTIFY changed)
    // Clamped to the slider's range; the stored value stays until moved.
    Q_PROPERTY(double preAmplification READ preAmplification NOTIFY changed)
    Q_PROPERTY(QString preAmplificationText READ preAmplificationText NOTIFY changed)
public:
    explicit ReplayGainSettingsPageState(QObject *parent = nullptr);

    bool enable() const;
    bool preferAlbumGain() const;
    bool preferTrackGain() const { return !preferAlbumGain(); }
    double preAmplification() const;
    QString preAmplificationText() const;

    Q_INVOKABLE void setEnable(bool value);
    Q_INVOKABLE void setPreferAlbumGain(bool value);
    Q_INVOKABLE void setPreferTrackGain(bool value);
    Q_INVOKABLE void resetPreAmplification();
    // A step of the slider while it is held: shown, not saved.
    Q_INVOKABLE void movePreAmplification(double value);
    // The end of a drag, or a step by key: stored, saved and announced.
    Q_INVOKABLE void commitPreAmplification(double value);

Q_SIGNALS:
    void changed();

private:
    void saveAndAnnounce();
};
