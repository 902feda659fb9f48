import QtQuick

// The base of every page the router shows: what its route gave it. The
// arguments are the path parameters with the query's entries over them.
Item {
    property var routeArgs: ({})
    property string routeLocation
    property var routeName
    property string routePath
    property string pageType
}
