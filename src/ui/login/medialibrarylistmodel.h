#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

class ServerLoginController;

// The Plex servers of the account being signed in, for the media library
// picker: each row's name and product, and the mark of the chosen row (a
// spinner while it is tried, a failure mark after a failed try, else a check).
class MediaLibraryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the login page")
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ProductRole,
        // "", "busy", "failed" or "selected".
        MarkRole,
    };

    explicit MediaLibraryListModel(ServerLoginController *controller, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString markOf(int row) const;

private:
    void refresh();

    QPointer<ServerLoginController> m_controller;
    QStringList m_names;
    QStringList m_products;
    QStringList m_marks;
};
