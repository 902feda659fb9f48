#pragma once

#include "completer.h"
#include "textinputdialogstate.h"

#include <QAbstractListModel>
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The dialogs that open as routes of their own above everything, outside the
// modal overlay (the text-input dialog): a stack drawn by the window's dialog
// layer, each over a barrier that dismisses it, sliding up and fading in.
class DialogRoutes : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RouteIdRole = Qt::UserRole + 1, SourceRole, DialogStateRole, ClosingRole };
    static constexpr std::chrono::milliseconds transitionTime{200};

    // Not default-constructible, so that QML makes it through create().
    explicit DialogRoutes(QQmlEngine *engine, QObject *parent = nullptr);
    ~DialogRoutes() override;
    static DialogRoutes *create(QQmlEngine *engine, QJSEngine *);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_routes.size()); }

    // The entered text once confirmed; none when the dialog was dismissed.
    QCoro::Task<std::optional<QString>> showTextInputDialog(TextInputDialogOptions options);
    // From QML: the keys of TextInputDialogOptions; `validator` a function.
    // The task's `then` gets the text, or undefined.
    Q_INVOKABLE QCoro::QmlTask showTextInput(const QJSValue &options);
    // Opens the module's dialog type `name` as a route over `state`, which
    // QML sees as its dialogState and the routes own from here; `onClose`
    // runs as it starts to close, however it closes. `result` ends with what
    // pop gave the route, an invalid value when it was dismissed.
    struct Opened {
        int id;
        QCoro::Task<QVariant> result;
    };
    Opened openRoute(const QString &name, QObject *state, std::function<void()> onClose = {});

    // A tap on a route's barrier (or Escape): it ends with none.
    Q_INVOKABLE void dismiss(int routeId);
    // Ends a route with its result; it leaves after its transition.
    void pop(int routeId, QVariant result);
    // The state of the route on top, or null (tests, keys).
    TextInputDialogState *topTextInput() const;
    QObject *topDialogState() const;

Q_SIGNALS:
    void countChanged();

private:
    struct Route {
        int id;
        QUrl source;
        QPointer<QObject> state;
        bool closing = false;
        std::shared_ptr<Completer<QVariant>> completer;
        // Runs as the route starts to close, however it closes.
        std::function<void()> onClose;
    };
    int append(Route route);
    int rowOf(int routeId) const;
    void remove(int routeId);

    QPointer<QQmlEngine> m_engine;
    QList<Route> m_routes;
    int m_nextId = 1;
};

// Opens the text-input dialog in the window of `view`.
QCoro::Task<std::optional<QString>> showTextInputDialog(const QObject *view,
                                                        TextInputDialogOptions options);
