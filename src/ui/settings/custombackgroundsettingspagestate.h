#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class ModalOverlayNotifier;

// The custom background page: a picture imported into the background folder
// and a blur level, both shown in the preview and saved only on "Save"; "Reset"
// goes back to the built-in picture. Pictures neither chosen nor saved leave
// the folder when the page goes.
class CustomBackgroundSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(QString chosenPath READ chosenPath NOTIFY changed)
    Q_PROPERTY(QUrl previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(double blurLevel READ blurLevel NOTIFY changed)
    Q_PROPERTY(QString blurText READ blurText NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
public:
    explicit CustomBackgroundSettingsPageState(QObject *parent = nullptr);
    ~CustomBackgroundSettingsPageState() override;

    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);
    QString chosenPath() const { return m_chosen.value_or(QString()); }
    // The chosen picture while its file exists, else the built-in one.
    QUrl previewSource() const;
    double blurLevel() const { return m_blur; }
    QString blurText() const;
    bool importing() const { return m_importing; }

    // The image button: asks the view for its file picker.
    Q_INVOKABLE void pickBackgroundImage();
    // The picker's answer: a file, or a cancel.
    Q_INVOKABLE void imageChosen(const QUrl &file);
    Q_INVOKABLE void imageChoiceCancelled();
    Q_INVOKABLE void moveBlur(double level);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    void overlayChanged();
    void importingChanged();
    void imagePickerRequested();
    // An import ended: with a new picture or without.
    void importSettled(bool imported);

private:
    QCoro::Task<> importImage(QString source);
    void failImport();
    void announceAndToast();

    QPointer<ModalOverlayNotifier> m_overlay;
    std::optional<QString> m_chosen;
    double m_blur = 0;
    bool m_importing = false;
};

// What the page leaves behind when it goes: every picture of the background
// folder that is neither the chosen nor the saved one is deleted, off the UI
// loop and not awaited.
void pruneBackgroundImages(const std::optional<QString> &chosen);
