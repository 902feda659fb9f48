/*
 * Keeps a stack of dialogs as model rows and gives each caller a task that ends with its dialog's
 * result. openRoute adds a row with a completer; pop marks the row as closing, schedules its
 * removal and completes the result, so the caller goes on while the dialog is still leaving.
 * Routes are found by id, since rows shift when others go. The text-input functions are wrappers
 * that convert between an optional text and a QVariant.
 */
#include "dialogroutes.h"

#include "modulepanels.h"
#include "shelltimers.h"
#include "ui/appstate/appnotifiers.h"

#include <QCoreApplication>
#include <QCoroQml>

using namespace Qt::StringLiterals;

namespace {
// An invalid variant means dismissed. A confirmed empty text is a valid variant, so it comes back
// as an empty string and not as none.
QCoro::Task<std::optional<QString>> textOf(QCoro::Task<QVariant> route)
{
    const QVariant result = co_await std::move(route);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<QVariant> variantOf(QCoro::Task<std::optional<QString>> dialog)
{
    const std::optional<QString> text = co_await std::move(dialog);
    co_return text ? QVariant(*text) : QVariant();
}
} // namespace

DialogRoutes::DialogRoutes(QQmlEngine *engine, QObject *parent)
    : QAbstractListModel(parent), m_engine(engine)
{
    static const bool registered = [] {
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(registered);
}

DialogRoutes::~DialogRoutes()
{
    // Callers still waiting get none, from the loop, once this is gone.
    std::vector<std::shared_ptr<Completer<QVariant>>> open;
    // States are deleted directly, while the completers are shared and outlive the routes for the
    // queued call below.
    for (const Route &route : std::as_const(m_routes)) {
        if (!route.completer->isCompleted())
            open.push_back(route.completer);
        delete route.state;
    }
    if (open.empty())
        return;
    // The application is the context object: a queued call whose context were this object would be
    // dropped with it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = std::move(open)] {
            for (const auto &completer : open)
                completer->complete({});
        },
        Qt::QueuedConnection);
}

DialogRoutes *DialogRoutes::create(QQmlEngine *engine, QJSEngine *)
{
    return new DialogRoutes(engine);
}

int DialogRoutes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_routes.size());
}

QVariant DialogRoutes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_routes.size())
        return {};
    const Route &route = m_routes.at(index.row());
    switch (role) {
    case RouteIdRole:
        return route.id;
    case SourceRole:
        return route.source;
    case DialogStateRole:
        return QVariant::fromValue(route.state.data());
    case ClosingRole:
        return route.closing;
    default:
        return {};
    }
}

QHash<int, QByteArray> DialogRoutes::roleNames() const
{
    return {{RouteIdRole, "routeId"},
            {SourceRole, "source"},
            {DialogStateRole, "dialogState"},
            {ClosingRole, "closing"}};
}

DialogRoutes::Opened DialogRoutes::openRoute(const QString &name, QObject *state,
                                             std::function<void()> onClose)
{
    // Keeps the QML garbage collector from deleting the state; remove() or the destructor does
    // that.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    Route route;
    route.id = m_nextId++;
    route.source = moduleComponentUrl(name);
    route.state = state;
    route.completer = std::make_shared<Completer<QVariant>>();
    route.onClose = std::move(onClose);
    // Made before the route is moved away. The task starts at once and is already waiting when
    // append() signals the new row.
    Opened opened{route.id, Completer<QVariant>::wait(route.completer)};
    append(std::move(route));
    return opened;
}

QCoro::Task<std::optional<QString>>
DialogRoutes::showTextInputDialog(TextInputDialogOptions options)
{
    auto *state = new TextInputDialogState(std::move(options));
    Opened opened = openRoute(u"TextInputDialog"_s, state);
    const int id = opened.id;
    // Captures the id and not the row, which may have changed by the time the text is submitted.
    connect(state, &TextInputDialogState::submitted, this,
            [this, id](const QString &text) { pop(id, text); });
    return textOf(std::move(opened.result));
}

int DialogRoutes::append(Route route)
{
    const int id = route.id;
    beginInsertRows({}, int(m_routes.size()), int(m_routes.size()));
    m_routes.append(std::move(route));
    endInsertRows();
    Q_EMIT countChanged();
    return id;
}

QCoro::QmlTask DialogRoutes::showTextInput(const QJSValue &options)
{
    const auto textOr = [&options](const QString &key) -> std::optional<QString> {
        const QJSValue value = options.property(key);
        // QJSValue would turn these two into the texts "undefined" and "null".
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value.toString();
    };
    TextInputDialogOptions dialog;
    dialog.hint = textOr(u"hint"_s).value_or(QString());
    dialog.initialText = textOr(u"initialText"_s).value_or(QString());
    dialog.title = textOr(u"title"_s).value_or(QString());
    dialog.tip = textOr(u"tip"_s);
    dialog.obscure = options.property(u"obscure"_s).toBool();
    auto task = showTextInputDialog(std::move(dialog));
    const QJSValue validator = options.property(u"validator"_s);
    if (validator.isCallable()) {
        // showTextInputDialog appends its route before it returns, so the last row is the new
        // dialog.
        if (auto *state = qobject_cast<TextInputDialogState *>(m_routes.last().state))
            state->setScriptValidator(validator, m_engine);
    }
    return QCoro::QmlTask(variantOf(std::move(task)));
}

void DialogRoutes::dismiss(int routeId)
{
    pop(routeId, {});
}

void DialogRoutes::pop(int routeId, QVariant result)
{
    const int row = rowOf(routeId);
    // The first end wins: a barrier tap after a submit finds the route closing and changes
    // nothing.
    if (row < 0 || m_routes[row].closing)
        return;
    m_routes[row].closing = true;
    if (m_routes[row].onClose)
        m_routes[row].onClose();
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {ClosingRole});
    // The row stays for the transition so the layer can animate it out. remove() looks the id up
    // again: with routes 1 and 2 in rows 0 and 1, route 2 is in row 0 once route 1 has gone.
    shellTimers().runAfter(transitionTime, this, [this, routeId] { remove(routeId); });
    // Last: the caller goes on from here.
    m_routes[row].completer->complete(std::move(result));
}

void DialogRoutes::remove(int routeId)
{
    const int row = rowOf(routeId);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    Route route = m_routes.takeAt(row);
    endRemoveRows();
    // The row is gone from the views before its state is; deleteLater also lets a handler of the
    // state that is still running finish first.
    if (route.state)
        route.state->deleteLater();
    Q_EMIT countChanged();
}

int DialogRoutes::rowOf(int routeId) const
{
    for (int row = 0; row < m_routes.size(); ++row)
        if (m_routes.at(row).id == routeId)
            return row;
    return -1;
}

QObject *DialogRoutes::topDialogState() const
{
    // Searches from the top down and skips closing routes: with route 1 open and route 2 closing
    // above it, this gives route 1's state.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it)
        if (!it->closing)
            return it->state;
    return nullptr;
}

TextInputDialogState *DialogRoutes::topTextInput() const
{
    // Stops at the topmost open route; if that is another kind of dialog the result is null, even
    // with a text input below it.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it)
        if (!it->closing)
            return qobject_cast<TextInputDialogState *>(it->state);
    return nullptr;
}

QCoro::Task<std::optional<QString>> showTextInputDialog(const QObject *view,
                                                        TextInputDialogOptions options)
{
    DialogRoutes *routes = appNotifier<DialogRoutes>(view);
    // Without routes the caller gets a task that has already ended with none, the same answer as a
    // dismissal.
    if (!routes)
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    return routes->showTextInputDialog(std::move(options));
}
