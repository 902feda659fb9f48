#pragma once

#include "core/enums.h"

#include <QCoroTask>
#include <QDir>
#include <QString>

class QQuickWindow;

// Pictures of every step of the login page shown over the window while login
// is required: its first frame as the window takes its size, the kind
// chooser, the form (also with its rejections and in a portrait window), the
// address sheet, the login under way, its failure, the verification code
// page, the media library picker and the success view.
// The steps after the form are set on the page's controller; nothing is sent.
// Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeLoginPictures(QQuickWindow *window, QDir dir);

// Signs in through the login page as a user would: the kind, the form, the
// first address when a choice is offered; then takes the success picture
// when `dir` is given and enters the home page. False when the login failed.
QCoro::Task<bool> signInThroughPage(QQuickWindow *window, MusicServerType kind, QString url,
                                    QString user, QString password, QString successPicture);
