/*
 * Plain value records for what a Plex server says about itself and its library sections, with
 * functions to fill them from XML and to write them as text. A record made by hand starts with its
 * flags off, its texts and lists empty and its dates invalid; the parse functions put the current
 * time where a date is missing.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A declaration is enough, as the element is only passed by reference here; code that reads one
// needs plexxml.h.
struct XmlElement;

// One library section of the media server; "artist" sections hold music.
struct PlexSection {
    // Identifies the section in request paths, as in "library/sections/3/all" for key "3".
    QString key;
    QString type;
    QString title;
    bool allowSync = false;
    bool refreshing = false;
    QString agent;
    QString scanner;
    QString language;
    QString uuid;
    bool hidden = false;
    QDateTime updatedAt;
    QDateTime createdAt;
    QDateTime scannedAt;
    // Text and not a date, in contrast to the three times before it.
    QString contentChangedAt;
};

// The media server's description of itself, from its root reply.
struct PlexServerInfo {
    bool allowCameraUpload = false;
    bool allowChannelAccess = false;
    bool allowMediaDeletion = false;
    bool allowSharing = false;
    bool allowSync = false;
    bool backgroundProcessing = false;
    bool certificate = false;
    bool companionProxy = false;
    bool diagnostics = false;
    bool eventStream = false;
    QString friendlyName;
    bool hubSearch = false;
    // Needed to build the URIs of playlist requests.
    QString machineIdentifier;
    bool multiuser = false;
    bool myPlex = false;
    QString myPlexMappingState;
    QString myPlexSigninState;
    bool myPlexSubscription = false;
    QString myPlexUsername;
    QStringList ownerFeatures;
    bool photoAutoTag = false;
    QString platform;
    QString platformVersion;
    bool pluginHost = false;
    bool readOnlyLibraries = false;
    bool requestParametersInCookie = false;
    QString streamingBrainVersion;
    bool syncEnabled = false;
    int transcoderActiveVideoSessions = 0;
    bool transcoderAudio = false;
    bool transcoderLyrics = false;
    bool transcoderPhoto = false;
    bool transcoderSubtitles = false;
    bool transcoderVideo = false;
    QStringList transcoderVideoBitrates;
    QStringList transcoderVideoQualities;
    QStringList transcoderVideoResolutions;
    QDateTime updatedAt;
    bool updater = false;
    QString version;
    bool voiceSearch = false;
};

PlexSection plexSectionFromXml(const XmlElement &directory);
PlexServerInfo plexServerInfoFromXml(const XmlElement &root);

QString toString(const PlexSection &section);
QString toString(const PlexServerInfo &info);
