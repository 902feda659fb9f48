#pragma once

#include "ui/overlay/modaloverlaynotifier.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

class QQmlComponent;
class QQmlEngine;

// Panels, dialogs and pages are QML types of the module, which C++ names by
// their type ("SongActionMenu"), never by a file: every opener goes through
// these.

// The file of the module's type `name`.
QUrl moduleComponentUrl(const QString &name);

// The component of `name` for the modal overlay of `engine`: made on first
// use and kept by the overlay, which holds on to what it shows through its
// closing. None without an overlay, or when the file does not load (logged).
QQmlComponent *modulePanelComponent(QQmlEngine *engine, const QString &name);

// Shows `name` in the engine's modal overlay, made with `properties`, and
// gives the overlay's result; an invalid value when nothing could show.
QCoro::Task<QVariant> showModulePanel(QQmlEngine *engine, QString name, QVariantMap properties = {},
                                      ModalOverlayOptions options = {});
