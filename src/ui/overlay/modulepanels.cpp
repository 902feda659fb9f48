/*
 * Turns the name of a module type into a panel in the engine's modal overlay. The name gives a qrc
 * URL, the URL a component, and the component is what the overlay shows until its result comes
 * back. Components are cached as named children of the overlay, so they go when it goes.
 */
#include "modulepanels.h"

#include "core/logging.h"
#include "ui/appstate/appnotifiers.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

QUrl moduleComponentUrl(const QString &name)
{
    return QUrl(u"qrc:/Velloria/"_s + name + u".qml"_s);
}

QQmlComponent *modulePanelComponent(QQmlEngine *engine, const QString &name)
{
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    if (!overlay)
        return nullptr;
    const QString key = u"panel:"_s + name;
    if (auto *kept = overlay->findChild<QQmlComponent *>(key, Qt::FindDirectChildrenOnly))
        return kept;
    auto *made = new QQmlComponent(engine, moduleComponentUrl(name), overlay);
    // The key is set only after this check, so a failed load is never cached and the next call
    // tries again.
    if (made->isError()) {
        logError(u"无法加载对话框："_s + made->errorString());
        delete made;
        return nullptr;
    }
    made->setObjectName(key);
    return made;
}

QCoro::Task<QVariant> showModulePanel(QQmlEngine *engine, QString name, QVariantMap properties,
                                      ModalOverlayOptions options)
{
    QQmlComponent *component = modulePanelComponent(engine, name);
    if (!component)
        co_return QVariant();
    auto *overlay = appNotifier<ModalOverlayNotifier>(engine);
    co_return co_await overlay->showModalOverlay(component, std::move(properties), options);
}
