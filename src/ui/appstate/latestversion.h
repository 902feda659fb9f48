#pragma once

#include "ui/appstate/versionupdatenotifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <optional>

// The address of the maker's page where new builds are downloaded. Fixed in
// the app: the latest-version file is data only and never names a link.
QString latestVersionDownloadPage();

// The record of a decoded latest-version file. All five keys are required:
// "version" and "updateAt" strings, "build" a whole number that fits an int
// (a JSON reader cannot tell 45.0 from 45, so only a fraction or a number out
// of range is refused), "list" and "enList" arrays of strings. Throws
// std::invalid_argument naming the first key that is missing or mistyped.
LatestVersionInfo latestVersionInfoFromJson(const QJsonObject &json);

// GETs the latest-version file (OutsideServices::latestVersionFile) through the
// general client. None for any failure: no address, the network, a status
// the client rejects, a body that is not a JSON object, or a bad key. Never throws.
QCoro::Task<std::optional<LatestVersionInfo>> fetchLatestVersion();

// Stores the fetch's result (none replaces an earlier record), logs
// "最新版本: " and the version name (null for none), and notifies.
QCoro::Task<> checkLatestVersion(QPointer<VersionUpdateNotifier> notifier);
