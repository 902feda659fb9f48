/*
 * Describes the server kinds the app can sign in to, with title, description, colour and short
 * mark, and offers them to QML as a fixed list. One static table feeds both the free lookup
 * functions and the model. Its order matters: a kind's number is used directly as its position in
 * the table.
 */
#include "servertypelistmodel.h"

#include "core/localization.h"

using namespace Qt::StringLiterals;

const QList<ServerTypeInfo> &serverTypeInfos()
{
    // Entries must follow the numeric order of MusicServerType, without gaps. A new kind put in
    // the wrong place would give its neighbours each other's titles and marks. The table is built
    // on the first call and lives until the program ends, so references to its entries stay valid.
    static const QList<ServerTypeInfo> infos{
        {MusicServerType::subsonic, u"Subsonic"_s, u"Classic music service"_s, u"经典的音乐服务"_s,
         QColor(0xFFE57F1E), u"S"_s},
        {MusicServerType::navidrome, u"Navidrome"_s,
         u"Music service compatible with Subsonic API"_s, u"兼容 Subsonic API 的音乐服务"_s,
         QColor(0xFF1C7ED6), u"N"_s},
        {MusicServerType::jellyfin, u"Jellyfin"_s, u"Open source media service"_s,
         u"开源的媒体服务"_s, QColor(0xFF7B4BC4), u"J"_s},
        {MusicServerType::emby, u"Emby"_s, u"Comprehensive media service"_s,
         u"功能全面的媒体服务"_s, QColor(0xFF3A9A47), u"E"_s},
        {MusicServerType::audioStation, u"Audio Station"_s, u"Synology official music suite"_s,
         u"群晖官方音乐套件"_s, QColor(0xFF2B6CB0), u"AS"_s},
        {MusicServerType::plex, u"Plex"_s, u"Comprehensive media service"_s,
         u"功能强大的媒体服务"_s, QColor(0xFF2D2D2D), u"P"_s},
    };
    return infos;
}

const ServerTypeInfo &serverTypeInfo(MusicServerType type)
{
    // No range check here: the caller must pass a real enum value that has an entry.
    return serverTypeInfos().at(int(type));
}

QString serverTypeTitle(MusicServerType type)
{
    return serverTypeInfo(type).title;
}

ServerTypeListModel::ServerTypeListModel(QObject *parent) : QAbstractListModel(parent)
{
}

int ServerTypeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(serverTypeInfos().size());
}

QVariant ServerTypeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ServerTypeInfo &info = serverTypeInfos().at(index.row());
    switch (role) {
    case TypeIndexRole:
        return int(info.type);
    case Qt::DisplayRole:
    case TitleRole:
        return info.title;
    case DescriptionRole:
        // pickText takes the Chinese text first, while the table lists the English one first. The
        // language is chosen on each read.
        return pickText(info.descriptionChinese, info.descriptionEnglish);
    case MarkColorRole:
        return info.markColor;
    case MarkTextRole:
        return info.markText;
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerTypeListModel::roleNames() const
{
    // These names replace Qt's default ones, so QML reads the title as "title" and has no
    // "display".
    return {{TypeIndexRole, "typeIndex"},
            {TitleRole, "title"},
            {DescriptionRole, "description"},
            {MarkColorRole, "markColor"},
            {MarkTextRole, "markText"}};
}

QVariantMap ServerTypeListModel::markOf(int typeIndex) const
{
    // With six entries 0 to 5 are accepted; -1, meaning no kind, gives an empty map.
    if (typeIndex < 0 || typeIndex >= rowCount())
        return {};
    const ServerTypeInfo &info = serverTypeInfos().at(typeIndex);
    return {
        {u"title"_s, info.title}, {u"markColor"_s, info.markColor}, {u"markText"_s, info.markText}};
}
