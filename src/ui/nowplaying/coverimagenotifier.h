#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// A cover made small and blurred for a backdrop: the JPEG bytes, their
// decoded picture, and the MD5 (lower-case hex) of the cover file's own bytes,
// which tells two covers apart.
struct CoverResult {
    QImage image;
    QByteArray jpeg;
    QString key;
};

// The worker's step: decode, shrink to 100 px wide (nearest neighbour), blur
// (Gaussian, radius 14) and encode as JPEG at quality 100. Empty when the
// bytes are no picture or the encoding failed.
QByteArray blurredBackdropJpeg(const QByteArray &pictureBytes);
// A separable Gaussian blur: 2 * radius + 1 taps, sigma two thirds of the
// radius, edges extended.
QImage gaussianBlur(const QImage &image, int radius);

// Reads and turns a cover file into a backdrop picture off the UI loop; none
// (logged once) when it cannot be read, decoded or encoded.
QCoro::Task<std::optional<CoverResult>> decodeCoverImage(QString cover);

// The backdrop picture of one now-playing view, in two slots so a new cover
// cross-fades over the old one. The first cover shows at once; a later one is
// decoded a second after the song change and swapped in 2 s after the last
// change, so skipping through songs ends in one fade; a cover equal to the
// one shown (same key) changes nothing.
class CoverImageNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the now-playing models")
    // Lower layer: slot A, else the default background; "" for nothing.
    Q_PROPERTY(QString sourceA READ sourceA NOTIFY changed)
    // Upper layer: slot B; "" for nothing.
    Q_PROPERTY(QString sourceB READ sourceB NOTIFY changed)
    Q_PROPERTY(bool showA READ showA NOTIFY changed)
public:
    using Decoder = std::function<QCoro::Task<std::optional<CoverResult>>(QString)>;
    static constexpr std::chrono::milliseconds decodeDelay{1000};
    static constexpr std::chrono::milliseconds swapDelay{2000};
    static constexpr int crossFadeMs = 500;

    // Starts loading the default background.
    explicit CoverImageNotifier(QObject *parent = nullptr);
    // Tests give their own decoder (also used for the default background's bytes).
    CoverImageNotifier(Decoder decoder, QObject *parent = nullptr);
    ~CoverImageNotifier() override;

    const std::optional<CoverResult> &slotA() const { return m_slotA; }
    const std::optional<CoverResult> &slotB() const { return m_slotB; }
    const std::optional<CoverResult> &pending() const { return m_pending; }
    const std::optional<CoverResult> &defaultImage() const { return m_default; }
    bool showA() const { return m_showA; }
    QString sourceA() const;
    QString sourceB() const;

    // The playing item's cover file; started and not awaited by the callers.
    void updateCoverImage(const QString &cover);
    void swapCoverImage();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> showFirstCover(QString cover);
    QCoro::Task<> queueLaterCover(QString cover);
    QCoro::Task<> loadDefaultBackground();
    void setSlot(std::optional<CoverResult> &slot, std::optional<CoverResult> value);
    void triggerSwap();

    Decoder m_decoder;
    std::optional<CoverResult> m_slotA;
    std::optional<CoverResult> m_slotB;
    std::optional<CoverResult> m_pending;
    std::optional<CoverResult> m_default;
    bool m_showA = true;
    quint64 m_swapGeneration = 0;
};
