#pragma once

#include "core/eventbus.h"
#include "storage/coverkey.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantMap>

#include <functional>
#include <optional>

// "<type index>-<id>-<title>-<artist names>": which cover a view shows. The
// cover-art id is left out, so a changed cover-art id alone loads nothing.
QString coverKeyString(const CoverKey &key);
// A key from QML's {type, id, coverArtId, title, artistNames}; blank texts are none.
CoverKey coverKeyFromMap(const QVariantMap &map);
QVariantMap coverKeyToMap(const CoverKey &key);

// The state of one CoverImageView: loads the picture of its key through the
// cover loader whenever the key changes, keeps the previous picture until the
// new one is there, and tries again when the server connection attempt ends
// while it has none.
class CoverImageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantMap coverKey READ coverKeyMap WRITE setCoverKeyMap NOTIFY coverKeyChanged)
    Q_PROPERTY(QString keyString READ keyString NOTIFY coverKeyChanged)
    // The key's title, "" for none: read without making the key's map again.
    Q_PROPERTY(QString title READ title NOTIFY coverKeyChanged)
    // The loaded picture file, "" for none.
    Q_PROPERTY(QString file READ file NOTIFY fileChanged)
    // How the provider shapes the picture: corner radius as a fraction of
    // the side, and cut to the view's box (a "cover" fit).
    Q_PROPERTY(
        double radiusFraction READ radiusFraction WRITE setRadiusFraction NOTIFY sourceChanged)
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY sourceChanged)
    // The image URL of the file for the cover provider, "" for none.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    // The loader used by every view; tests put a fake in place (nullptr
    // restores the cover cache's loadCover).
    using Loader = std::function<QCoro::Task<CoverFile>(CoverKey)>;
    static void setLoaderForTests(Loader loader);

    explicit CoverImageState(QObject *parent = nullptr);
    ~CoverImageState() override;

    QVariantMap coverKeyMap() const { return coverKeyToMap(m_key); }
    void setCoverKeyMap(const QVariantMap &map);
    const CoverKey &coverKey() const { return m_key; }
    void setCoverKey(const CoverKey &key);
    QString keyString() const { return coverKeyString(m_key); }
    QString title() const { return m_key.title.value_or(QString()); }
    QString file() const { return m_file.value_or(QString()); }
    QString source() const;
    double radiusFraction() const { return m_radiusFraction; }
    void setRadiusFraction(double fraction);
    bool crop() const { return m_crop; }
    void setCrop(bool crop);
    bool loading() const { return m_loading; }

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void coverKeyChanged();
    void fileChanged();
    void sourceChanged();
    void loadingChanged();
    // Each file that was loaded.
    void loaded(const QString &file);

private:
    void keyMayHaveChanged();
    void load();
    QCoro::Task<> loadCoverForWidget(CoverKey key, QString keyString);

    CoverKey m_key;
    std::optional<QString> m_file;
    std::optional<QString> m_shownKey;
    bool m_loading = false;
    bool m_starting = false; // within load(), before its task first waits
    bool m_complete = false;
    double m_radiusFraction = 0;
    bool m_crop = false;
    Subscription m_taskSubscription;
};
