#include "coverimagestate.h"
#include "core/logging.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/tasks.h"
#include "coverimageprovider.h"
#include "servers/mserror.h"
#include "storage/coverloader.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

CoverImageState::Loader &testLoader()
{
    static CoverImageState::Loader loader;
    return loader;
}

std::optional<QString> textOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString coverKeyString(const CoverKey &key)
{
    return QString::number(int(key.type)) + u'-' + key.id + u'-' + key.title.value_or(QString()) +
           u'-' + key.artistNames.value_or(QString());
}

CoverKey coverKeyFromMap(const QVariantMap &map)
{
    CoverKey key;
    const int type = map.value(u"type"_s).toInt();
    if (type >= int(CoverType::album) && type <= int(CoverType::song))
        key.type = CoverType(type);
    key.id = map.value(u"id"_s).toString();
    key.coverArtId = textOrNone(map.value(u"coverArtId"_s));
    key.title = textOrNone(map.value(u"title"_s));
    key.artistNames = textOrNone(map.value(u"artistNames"_s));
    return key;
}

QVariantMap coverKeyToMap(const CoverKey &key)
{
    return {{u"type"_s, int(key.type)},
            {u"id"_s, key.id},
            {u"coverArtId"_s, key.coverArtId.value_or(QString())},
            {u"title"_s, key.title.value_or(QString())},
            {u"artistNames"_s, key.artistNames.value_or(QString())}};
}

void CoverImageState::setLoaderForTests(Loader loader)
{
    testLoader() = std::move(loader);
}

CoverImageState::CoverImageState(QObject *parent) : QObject(parent)
{
    m_taskSubscription = AppRuntime::eventBus().listen<BackgroundTaskEvent>(
        this, [this](const BackgroundTaskEvent &event) {
            // The connection attempt has ended: a cover that could not be had
            // before the server answered may be there now.
            if (event.type == BackgroundTaskType::connectServer && !event.running && !m_file)
                load();
        });
}

CoverImageState::~CoverImageState() = default;

void CoverImageState::classBegin()
{
    CoverImageProvider::ensureInstalled(qmlEngine(this));
}

void CoverImageState::componentComplete()
{
    m_complete = true;
    keyMayHaveChanged();
}

void CoverImageState::setCoverKeyMap(const QVariantMap &map)
{
    setCoverKey(coverKeyFromMap(map));
}

void CoverImageState::setCoverKey(const CoverKey &key)
{
    if (m_key == key)
        return;
    m_key = key;
    Q_EMIT coverKeyChanged();
    keyMayHaveChanged();
}

QString CoverImageState::source() const
{
    return m_file ? CoverImageProvider::sourceForFile(*m_file, m_radiusFraction, m_crop)
                  : QString();
}

void CoverImageState::setRadiusFraction(double fraction)
{
    if (m_radiusFraction == fraction)
        return;
    m_radiusFraction = fraction;
    Q_EMIT sourceChanged();
}

void CoverImageState::setCrop(bool crop)
{
    if (m_crop == crop)
        return;
    m_crop = crop;
    Q_EMIT sourceChanged();
}

void CoverImageState::keyMayHaveChanged()
{
    if (!m_complete)
        return;
    const QString text = coverKeyString(m_key);
    if (m_shownKey == text)
        return;
    m_shownKey = text;
    load();
}

void CoverImageState::load()
{
    if (m_loading || !m_complete)
        return;
    m_loading = true;
    // A cover already in the cache (or none to be had) answers at once: the
    // view is then told only the outcome, so a grid cell given another album
    // never builds and drops its loading box within one call.
    const bool outermost = !m_starting;
    m_starting = true;
    fireAndForget(loadCoverForWidget(m_key, coverKeyString(m_key)), u"加载封面失败："_s);
    if (!outermost)
        return;
    m_starting = false;
    if (m_loading)
        Q_EMIT loadingChanged();
}

QCoro::Task<> CoverImageState::loadCoverForWidget(CoverKey key, QString keyString)
{
    QPointer<CoverImageState> self(this);
    std::optional<QString> file;
    bool failed = false;
    try {
        const Loader &loader = testLoader();
        CoverFile result;
        if (loader)
            result = co_await loader(key);
        else
            result = co_await loadCover(key);
        file = result.file;
    } catch (const std::exception &e) {
        failed = true;
        printToConsole(u"加载封面失败："_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_loading = false;
    // Answered within load(): the view never saw the loading state.
    const bool toldLoading = !m_starting;
    // A view given another key while it loaded (a reused list row) shows
    // that key's picture, never the one it asked for before.
    if (m_shownKey != keyString) {
        if (toldLoading)
            Q_EMIT loadingChanged();
        load();
        co_return;
    }
    if (!failed && file != m_file) {
        m_file = file;
        Q_EMIT fileChanged();
        Q_EMIT sourceChanged();
    }
    if (toldLoading)
        Q_EMIT loadingChanged();
    if (!failed && file)
        Q_EMIT loaded(*file);
}
