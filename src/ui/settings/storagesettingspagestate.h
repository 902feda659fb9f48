#pragma once

#include "ui/overlay/modaloverlaynotifier.h"
#include "playback/queueitem.h"
#include "storagechart.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>
#include <optional>

// What the audio-cache cleaning spares of the file that plays now: nothing
// unless that file lies in the audio cache (a download is never touched
// there anyway), else the file with the ".part" and ".mime" companions a
// stream in progress writes beside it.
QStringList audioCacheFilesToKeep(const std::optional<QString> &playingFile);

// The storage page: the measured sizes of the audio cache, the image cache
// and the rest, the chart of their shares with its touched section, and the
// cleaning of the two caches under the loading overlay.
class StorageSettingsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString audioSizeText READ audioSizeText NOTIFY changed)
    Q_PROPERTY(QString metadataSizeText READ metadataSizeText NOTIFY changed)
    Q_PROPERTY(QString otherSizeText READ otherSizeText NOTIFY changed)
    Q_PROPERTY(int audioPercent READ audioPercent NOTIFY changed)
    Q_PROPERTY(int metadataPercent READ metadataPercent NOTIFY changed)
    Q_PROPERTY(int otherPercent READ otherPercent NOTIFY changed)
    // The drawn sections, each a map: kind, share, color, startAngle,
    // sweepAngle, innerRadius, outerRadius, title, titleX, titleY (from the
    // centre) and titleSize.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(int touchedIndex READ touchedIndex NOTIFY changed)
    // The width the chart is given; its sections are a fifth of it deep.
    Q_PROPERTY(double chartWidth READ chartWidth WRITE setChartWidth NOTIFY changed)
    // The section titles: white on a black shadow over every section colour.
    Q_PROPERTY(QColor titleColor READ titleColor CONSTANT)
    Q_PROPERTY(QColor titleShadowColor READ titleShadowColor CONSTANT)
    Q_PROPERTY(bool cleaning READ cleaning NOTIFY cleaningChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    explicit StorageSettingsPageState(QObject *parent = nullptr);
    ~StorageSettingsPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString audioSizeText() const;
    QString metadataSizeText() const;
    QString otherSizeText() const;
    int audioPercent() const { return m_shares.audio; }
    int metadataPercent() const { return m_shares.metadata; }
    int otherPercent() const { return m_shares.other; }
    QVariantList sections() const;
    const QList<DonutSection> &donut() const { return m_sections; }
    int touchedIndex() const { return m_touched; }
    double chartWidth() const { return m_chartWidth; }
    void setChartWidth(double width);
    QColor titleColor() const { return QColor(Qt::white); }
    QColor titleShadowColor() const { return QColor(Qt::black); }
    bool cleaning() const { return m_cleaning; }
    ModalOverlayNotifier *overlay() const;
    void setOverlay(ModalOverlayNotifier *overlay);

    // Where the current queue item comes from; the player's own by default.
    void setCurrentItemSource(std::function<std::optional<QueueItem>()> source);

    Q_INVOKABLE static double chartHeight(bool landscape, double availableWidth,
                                          double availableHeight)
    {
        return storageChartHeight(landscape, availableWidth, availableHeight);
    }
    Q_INVOKABLE static QColor kindColor(int kind);

    // A pointer over the chart, relative to its centre, while hovering or
    // pressed; and the end of the interaction (release, cancel, leaving).
    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void pointerEnded();

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cleanAudio();
    Q_INVOKABLE void cleanMetadata();

    QCoro::Task<> refreshStorageUsage();
    QCoro::Task<> cleanMetadataCache();
    QCoro::Task<> cleanAudioCache();

Q_SIGNALS:
    void changed();
    void cleaningChanged();
    void overlayChanged();

private:
    void rebuild();
    void setTouched(int index);
    void setCleaning(bool cleaning);
    QCoro::Task<> cleanFolder(QString name, QStringList keep);
    std::optional<QString> currentPlayingFile() const;

    StorageUsage m_usage;
    StorageShares m_shares;
    QList<DonutSection> m_sections;
    int m_touched = -1;
    double m_chartWidth = 0;
    bool m_cleaning = false;
    QPointer<ModalOverlayNotifier> m_overlay;
    std::function<std::optional<QueueItem>()> m_currentItem;
};
