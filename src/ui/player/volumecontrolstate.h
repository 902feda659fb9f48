#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>

// The volume bar's state: folded into its icon until the icon is pressed,
// then a 144-px bar whose fill is the volume. Hovering previews a length;
// a press or a drag sets the fill; the new volume is reported only when
// the pointer is released. The bar folds 3 s after the pointer left it.
// `value` is read once, when the control is made.
class VolumeControlState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(double fill READ fill NOTIFY fillChanged)
    Q_PROPERTY(double preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY textChanged)
    // "muted", "low" or "loud" by the fill.
    Q_PROPERTY(QString icon READ icon NOTIFY fillChanged)
    Q_PROPERTY(int hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)
    Q_PROPERTY(bool hideTimerActive READ hideTimerActive NOTIFY hideTimerActiveChanged)
public:
    static constexpr double barLength = 144;

    explicit VolumeControlState(QObject *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    bool open() const { return m_open; }
    double fill() const { return m_fill; }
    double preview() const { return m_preview; }
    QString percentText() const;
    QString icon() const;
    int hideDelay() const { return m_hideTimer.interval(); }
    void setHideDelay(int ms);
    bool hideTimerActive() const { return m_hideTimer.isActive(); }

    Q_INVOKABLE void openVolumeBar();
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();
    Q_INVOKABLE void hover(double x);
    Q_INVOKABLE void press(double x);
    Q_INVOKABLE void move(double x);
    Q_INVOKABLE void release();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void valueChanged();
    void openChanged();
    void fillChanged();
    void previewChanged();
    void textChanged();
    void hideDelayChanged();
    void hideTimerActiveChanged();
    // The volume, 0 to 1, at the release.
    void chosen(double volume);
    // True while the pointer moves pressed over the bar, false at the release.
    void active(bool on);

private:
    static double clampX(double x);
    void setFill(double fill);
    void setPreview(double preview);
    void setOpen(bool open);
    void stopHideTimer();

    double m_value = 0;
    bool m_complete = false;
    bool m_open = false;
    bool m_pressed = false;
    double m_fill = 0;
    double m_preview = 0;
    QTimer m_hideTimer;
};
