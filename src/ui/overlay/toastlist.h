#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <optional>

// The kinds of feedback toast; each draws in its own colour.
enum class ToastKind { success, error, info };
// "success", "error", "info": what the toast layer draws by.
QString toastKindName(ToastKind kind);

// The toasts on screen, newest first, for the window's toast layer at the top
// right corner. Each closes by itself 3 s after it was shown. One list serves
// the process, so code without a view can give feedback too.
class ToastList : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ToastIdRole = Qt::UserRole + 1, KindRole, TextRole };
    static constexpr std::chrono::milliseconds lifetime{3000};

    static ToastList &instance();
    static ToastList *create(QQmlEngine *, QJSEngine *);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_toasts.size()); }

    // Shows a toast; gives its id.
    int show(ToastKind kind, const QString &text);
    Q_INVOKABLE void showSuccess(const QString &text) { show(ToastKind::success, text); }
    Q_INVOKABLE void showError(const QString &text) { show(ToastKind::error, text); }
    Q_INVOKABLE void showInfo(const QString &text) { show(ToastKind::info, text); }
    // Closes a toast before its time (its close button).
    Q_INVOKABLE void dismiss(int toastId);
    // Every toast shown now, newest first: (kind, text).
    QList<std::pair<ToastKind, QString>> toasts() const;
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    ToastList() = default;
    struct Toast {
        int id;
        ToastKind kind;
        QString text;
    };
    QList<Toast> m_toasts;
    int m_nextId = 1;
};

void showSuccessToast(const QString &text);
// None shows an empty text.
void showErrorToast(const std::optional<QString> &text);
void showInfoToast(const QString &text);
