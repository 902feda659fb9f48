#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// The online-quality settings page: the Wi-Fi streaming quality, Navidrome's
// wait for transcoding and the transcoding format. Every choice is stored in
// the held transfer settings and saved at once; what is offered follows the
// current server at every read.
class AudioQualitySettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One entry per offered quality: {quality, label, selected}.
    Q_PROPERTY(QVariantList wifiQualities READ wifiQualities NOTIFY changed)
    Q_PROPERTY(bool waitForTranscodeOffered READ waitForTranscodeOffered NOTIFY changed)
    // Off while the user has not decided.
    Q_PROPERTY(bool waitForTranscode READ waitForTranscode NOTIFY changed)
    Q_PROPERTY(bool aacOffered READ aacOffered NOTIFY changed)
    Q_PROPERTY(bool mp3Chosen READ mp3Chosen NOTIFY changed)
    Q_PROPERTY(bool aacChosen READ aacChosen NOTIFY changed)
public:
    explicit AudioQualitySettingsPageState(QObject *parent = nullptr);

    QVariantList wifiQualities() const;
    bool waitForTranscodeOffered() const;
    bool waitForTranscode() const;
    bool aacOffered() const;
    bool mp3Chosen() const;
    bool aacChosen() const;

    Q_INVOKABLE void chooseWifiQuality(int quality);
    Q_INVOKABLE void setWaitForTranscode(bool value);
    Q_INVOKABLE void chooseMp3();
    Q_INVOKABLE void chooseAac();

Q_SIGNALS:
    void changed();
};
