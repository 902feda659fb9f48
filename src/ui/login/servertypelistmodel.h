#pragma once

#include "core/enums.h"

#include <QAbstractListModel>
#include <QColor>
#include <QQmlEngine>
#include <QString>

// What the login pages show of a server kind.
struct ServerTypeInfo {
    MusicServerType type;
    QString title;
    QString descriptionEnglish;
    QString descriptionChinese;
    // The kind's mark: a tile of this colour with a short text on it.
    QColor markColor;
    QString markText;
};

// Every kind in the order of MusicServerType, the chooser's order.
const QList<ServerTypeInfo> &serverTypeInfos();
const ServerTypeInfo &serverTypeInfo(MusicServerType type);
// The kind's display title ("Audio Station").
QString serverTypeTitle(MusicServerType type);

// The rows of the server kind chooser.
class ServerTypeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role {
        TypeIndexRole = Qt::UserRole + 1,
        TitleRole,
        DescriptionRole,
        MarkColorRole,
        MarkTextRole,
    };

    explicit ServerTypeListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The mark of a kind by its index, for the header; an empty map for -1.
    Q_INVOKABLE QVariantMap markOf(int typeIndex) const;
};
