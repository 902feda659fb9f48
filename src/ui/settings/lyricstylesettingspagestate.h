#pragma once

#include "ui/lyrics/lyricviewstyle.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRgb>
#include <QString>
#include <QVariantList>

#include <optional>

class CoverImageNotifier;
class ModalOverlayNotifier;

// The preview's height: the free height less the bottom inset, never above 300.
double lyricStylePreviewHeight(double freeHeight, double bottomInset);

// The lyric style page over the held theme group: the current line's colour,
// the lyric size and whether empty lines are dropped, with a preview of a
// sample lyric in that style.
class LyricStyleSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool ignoreEmptyLine READ ignoreEmptyLine NOTIFY changed)
    // The saved colour, or the theme's primary colour when none is saved.
    Q_PROPERTY(QColor lyricColor READ lyricColor NOTIFY changed)
    // The colour sheet's rows: {label, color, checked}.
    Q_PROPERTY(QVariantList colorChoices READ colorChoices NOTIFY changed)
    // The menu entry equal to the saved size, -1 for none.
    Q_PROPERTY(int textSizeIndex READ textSizeIndex NOTIFY changed)
    Q_PROPERTY(QString textSizeText READ textSizeText NOTIFY changed)
    Q_PROPERTY(QVariantList textSizeChoices READ textSizeChoices CONSTANT)
    Q_PROPERTY(LyricViewStyle style READ style NOTIFY changed)
    // The sample lyric, {mainText, translation} a line, and its current line.
    Q_PROPERTY(QVariantList previewLines READ previewLines CONSTANT)
    Q_PROPERTY(int previewIndex READ previewIndex CONSTANT)
    Q_PROPERTY(CoverImageNotifier *background READ background CONSTANT)
public:
    explicit LyricStyleSettingsPageState(QObject *parent = nullptr);

    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);
    bool ignoreEmptyLine() const;
    QColor lyricColor() const;
    QVariantList colorChoices() const;
    int textSizeIndex() const;
    QString textSizeText() const;
    QVariantList textSizeChoices() const;
    LyricViewStyle style() const;
    QVariantList previewLines() const { return m_previewLines; }
    int previewIndex() const { return m_previewIndex; }
    CoverImageNotifier *background() const { return m_background; }

    Q_INVOKABLE static double previewHeight(double freeHeight, double bottomInset)
    {
        return lyricStylePreviewHeight(freeHeight, bottomInset);
    }
    Q_INVOKABLE void setIgnoreEmptyLine(bool on);
    // Any row, the checked one too: it is saved and announced again.
    Q_INVOKABLE void chooseColor(int index);
    Q_INVOKABLE void chooseTextSize(int index);

Q_SIGNALS:
    void changed();
    void overlayChanged();

private:
    QPointer<ModalOverlayNotifier> m_overlay;
    CoverImageNotifier *m_background = nullptr;
    QVariantList m_previewLines;
    int m_previewIndex = -1;
};
