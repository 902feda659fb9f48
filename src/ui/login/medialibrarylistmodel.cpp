/*
 * Mirrors the controller's Plex servers into three parallel string lists that the view reads by
 * row. Both controller signals lead to refresh, which rebuilds the lists and then reports either a
 * full reset or just the marks that changed. The lists must keep the same length, since data
 * checks a row against the names alone.
 */
#include "medialibrarylistmodel.h"

#include "servers/serverlogincontroller.h"

using namespace Qt::StringLiterals;

MediaLibraryListModel::MediaLibraryListModel(ServerLoginController *controller, QObject *parent)
    : QAbstractListModel(parent), m_controller(controller)
{
    connect(controller, &ServerLoginController::plexChoiceChanged, this,
            &MediaLibraryListModel::refresh);
    connect(controller, &ServerLoginController::loginStateChanged, this,
            &MediaLibraryListModel::refresh);
    // Picks up what the controller already holds, as the signals report only later changes.
    refresh();
}

int MediaLibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant MediaLibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return m_names.at(index.row());
    case ProductRole:
        return m_products.at(index.row());
    case MarkRole:
        return m_marks.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaLibraryListModel::roleNames() const
{
    return {{NameRole, "name"}, {ProductRole, "product"}, {MarkRole, "mark"}};
}

QString MediaLibraryListModel::markOf(int row) const
{
    // value() returns an empty text for a row outside the list, so QML may ask with any number.
    return m_marks.value(row);
}

void MediaLibraryListModel::refresh()
{
    QStringList names;
    QStringList products;
    QStringList marks;
    if (m_controller) {
        const std::optional<QString> selected = m_controller->selectedPlexResourceName();
        // Being tried outranks an earlier failure, so a retry shows "busy" at once.
        const QString selectedMark = m_controller->isConnectingPlexServer() ? u"busy"_s
                                     : m_controller->plexServerFailed()     ? u"failed"_s
                                                                            : u"selected"_s;
        for (const PlexResource &resource : m_controller->plexResources()) {
            names << resource.name;
            products << resource.product;
            // With nothing selected the optional is empty and equals no name, so no row is marked.
            marks << (selected == resource.name ? selectedMark : QString());
        }
    }
    // A reset makes views rebuild their rows, so it is kept for a changed list of servers. If only
    // the second of three servers goes from "busy" to "failed", the loop below sends one
    // dataChanged, for row 1.
    if (names != m_names || products != m_products) {
        beginResetModel();
        m_names = names;
        m_products = products;
        m_marks = marks;
        endResetModel();
        return;
    }
    // Equal names mean equal row counts, so m_marks has an entry for each row here.
    for (int row = 0; row < marks.size(); ++row) {
        if (marks.at(row) == m_marks.at(row))
            continue;
        m_marks[row] = marks.at(row);
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {MarkRole});
    }
}
