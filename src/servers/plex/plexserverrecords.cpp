/*
 * Turns the attributes of Plex XML elements into section and server records, and those records
 * into one-line text. The two parse functions read each field from the attribute of the same name
 * through the shared helpers for text, flags and numbers, so fallbacks for missing attributes are
 * decided there or in the small helpers below. The two toString functions chain their fields
 * through FieldText, which alone knows the separators and brackets. Nothing is shared between
 * calls except the application clock, which supplies the time where a date is missing.
 */
#include "servers/plex/plexserverrecords.h"

#include "core/clock.h"
#include "servers/plex/plexxml.h"
#include "data/encodings.h"
#include "servers/plex/plextime.h"
#include "servers/serverdates.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// An absent attribute gives an empty list, but a present and empty one gives a list with one empty
// string, because split keeps empty parts. For the same reason "a,,b" gives three elements.
QStringList splitList(const XmlElement &element, const QString &attribute)
{
    const auto value = element.attribute(attribute);
    return value ? value->split(u',') : QStringList();
}

// The record gets the current time where plexSeconds finds none, so parsing the same element twice
// can give different times and a time close to now does not prove that the server sent one. The
// clock is read on each call, even if its value is not used, as the argument of value_or is
// evaluated first.
QDateTime secondsOrNow(const XmlElement &element, const QString &attribute)
{
    return plexSeconds(element, attribute).value_or(appClock().now());
}

// "name: value" pairs joined the way every record's text form is.
class FieldText {
public:
    // The opening brace is written here and the closing one by finish(), so label "S" with the
    // fields key 5 and hidden false reads "S{key: 5, hidden: false}".
    explicit FieldText(QString label) : m_text(std::move(label) + u'{') {}
    // The other overloads turn their value into text and end up here, so the comma rule sits in
    // one place. Returning the object itself lets the calls be chained on a temporary, which lives
    // until the end of the full expression and so until finish() has made its copy.
    FieldText &add(const QString &name, const QString &value)
    {
        // The separator goes before each field but the first, so no trailing comma has to be
        // removed at the end.
        if (!m_first)
            m_text += u", "_s;
        m_first = false;
        m_text += name + u": "_s + value;
        return *this;
    }
    // Pass text as a QString, as the _s literals do: a bare character pointer would convert to
    // bool more readily than to QString and be written as "true".
    FieldText &add(const QString &name, bool value)
    {
        return add(name, value ? u"true"_s : u"false"_s);
    }
    // A 64-bit number would fit this overload and the bool one equally well and not compile, so
    // wider values have to be narrowed or turned into text by the caller.
    FieldText &add(const QString &name, int value) { return add(name, QString::number(value)); }
    FieldText &add(const QString &name, const QDateTime &value)
    {
        return add(name, recordTimeText(value));
    }
    // An empty list is written as "[]", and so is a list with one empty string; the text does not
    // tell the two apart.
    FieldText &add(const QString &name, const QStringList &value)
    {
        return add(name, u'[' + value.join(u", "_s) + u']');
    }
    // Leaves m_text as it is and returns a new string, so calling it does not close the object for
    // further fields.
    QString finish() const { return m_text + u'}'; }

private:
    QString m_text;
    bool m_first = true;
};

} // namespace

// Does not reject an element for what it lacks: the section is returned in any case, so a caller
// that needs a key or a certain type has to check for it.
PlexSection plexSectionFromXml(const XmlElement &directory)
{
    PlexSection section;
    section.key = plexText(directory, u"key"_s);
    section.type = plexText(directory, u"type"_s);
    section.title = plexText(directory, u"title"_s);
    section.allowSync = plexFlag(directory, u"allowSync"_s);
    section.refreshing = plexFlag(directory, u"refreshing"_s);
    section.agent = plexText(directory, u"agent"_s);
    section.scanner = plexText(directory, u"scanner"_s);
    section.language = plexText(directory, u"language"_s);
    section.uuid = plexText(directory, u"uuid"_s);
    section.hidden = plexFlag(directory, u"hidden"_s);
    // Each of these three falls back to the current time by itself, with its own reading of the
    // clock, so missing ones can differ slightly.
    section.updatedAt = secondsOrNow(directory, u"updatedAt"_s);
    section.createdAt = secondsOrNow(directory, u"createdAt"_s);
    section.scannedAt = secondsOrNow(directory, u"scannedAt"_s);
    // Kept as the text the server sent, unlike the times above, so it gets no fallback to the
    // current time.
    section.contentChangedAt = plexText(directory, u"contentChangedAt"_s);
    return section;
}

// Expects the root element of the reply itself, since the values are its attributes and no child
// is looked at.
PlexServerInfo plexServerInfoFromXml(const XmlElement &root)
{
    PlexServerInfo info;
    info.allowCameraUpload = plexFlag(root, u"allowCameraUpload"_s);
    info.allowChannelAccess = plexFlag(root, u"allowChannelAccess"_s);
    info.allowMediaDeletion = plexFlag(root, u"allowMediaDeletion"_s);
    info.allowSharing = plexFlag(root, u"allowSharing"_s);
    info.allowSync = plexFlag(root, u"allowSync"_s);
    info.backgroundProcessing = plexFlag(root, u"backgroundProcessing"_s);
    info.certificate = plexFlag(root, u"certificate"_s);
    info.companionProxy = plexFlag(root, u"companionProxy"_s);
    info.diagnostics = plexFlag(root, u"diagnostics"_s);
    info.eventStream = plexFlag(root, u"eventStream"_s);
    info.friendlyName = plexText(root, u"friendlyName"_s);
    info.hubSearch = plexFlag(root, u"hubSearch"_s);
    info.machineIdentifier = plexText(root, u"machineIdentifier"_s);
    info.multiuser = plexFlag(root, u"multiuser"_s);
    info.myPlex = plexFlag(root, u"myPlex"_s);
    info.myPlexMappingState = plexText(root, u"myPlexMappingState"_s);
    info.myPlexSigninState = plexText(root, u"myPlexSigninState"_s);
    info.myPlexSubscription = plexFlag(root, u"myPlexSubscription"_s);
    info.myPlexUsername = plexText(root, u"myPlexUsername"_s);
    info.ownerFeatures = splitList(root, u"ownerFeatures"_s);
    info.photoAutoTag = plexFlag(root, u"photoAutoTag"_s);
    info.platform = plexText(root, u"platform"_s);
    info.platformVersion = plexText(root, u"platformVersion"_s);
    info.pluginHost = plexFlag(root, u"pluginHost"_s);
    info.readOnlyLibraries = plexFlag(root, u"readOnlyLibraries"_s);
    info.requestParametersInCookie = plexFlag(root, u"requestParametersInCookie"_s);
    info.streamingBrainVersion = plexText(root, u"streamingBrainVersion"_s);
    info.syncEnabled = plexFlag(root, u"syncEnabled"_s);
    // Narrowed to int to match the field; 0 is the fallback handed to plexInteger.
    info.transcoderActiveVideoSessions =
        int(plexInteger(root, u"transcoderActiveVideoSessions"_s, 0));
    info.transcoderAudio = plexFlag(root, u"transcoderAudio"_s);
    info.transcoderLyrics = plexFlag(root, u"transcoderLyrics"_s);
    info.transcoderPhoto = plexFlag(root, u"transcoderPhoto"_s);
    info.transcoderSubtitles = plexFlag(root, u"transcoderSubtitles"_s);
    info.transcoderVideo = plexFlag(root, u"transcoderVideo"_s);
    // The elements stay text, so "64,96" becomes the strings "64" and "96" and a caller that
    // compares them as numbers has to convert them.
    info.transcoderVideoBitrates = splitList(root, u"transcoderVideoBitrates"_s);
    info.transcoderVideoQualities = splitList(root, u"transcoderVideoQualities"_s);
    info.transcoderVideoResolutions = splitList(root, u"transcoderVideoResolutions"_s);
    // Read with parseServerDate and not with plexSeconds as the section times are, but with the
    // same fallback to the current time.
    info.updatedAt = parseServerDate(root.attribute(u"updatedAt")).value_or(appClock().now());
    info.updater = plexFlag(root, u"updater"_s);
    info.version = plexText(root, u"version"_s);
    info.voiceSearch = plexFlag(root, u"voiceSearch"_s);
    return info;
}

// The fields are listed by hand in the order of the struct, so a member added there stays out of
// the text until it gets a line here.
QString toString(const PlexSection &s)
{
    return FieldText(u"PlexSection"_s)
        .add(u"key"_s, s.key)
        .add(u"type"_s, s.type)
        .add(u"title"_s, s.title)
        .add(u"allowSync"_s, s.allowSync)
        .add(u"refreshing"_s, s.refreshing)
        .add(u"agent"_s, s.agent)
        .add(u"scanner"_s, s.scanner)
        .add(u"language"_s, s.language)
        .add(u"uuid"_s, s.uuid)
        .add(u"hidden"_s, s.hidden)
        .add(u"updatedAt"_s, s.updatedAt)
        .add(u"createdAt"_s, s.createdAt)
        .add(u"scannedAt"_s, s.scannedAt)
        .add(u"contentChangedAt"_s, s.contentChangedAt)
        .finish();
}

// Writes the values as held in the record, so a flag the server never sent cannot be told from one
// it sent as off.
QString toString(const PlexServerInfo &i)
{
    return FieldText(u"PlexServerInfo"_s)
        .add(u"allowCameraUpload"_s, i.allowCameraUpload)
        .add(u"allowChannelAccess"_s, i.allowChannelAccess)
        .add(u"allowMediaDeletion"_s, i.allowMediaDeletion)
        .add(u"allowSharing"_s, i.allowSharing)
        .add(u"allowSync"_s, i.allowSync)
        .add(u"backgroundProcessing"_s, i.backgroundProcessing)
        .add(u"certificate"_s, i.certificate)
        .add(u"companionProxy"_s, i.companionProxy)
        .add(u"diagnostics"_s, i.diagnostics)
        .add(u"eventStream"_s, i.eventStream)
        .add(u"friendlyName"_s, i.friendlyName)
        .add(u"hubSearch"_s, i.hubSearch)
        .add(u"machineIdentifier"_s, i.machineIdentifier)
        .add(u"multiuser"_s, i.multiuser)
        .add(u"myPlex"_s, i.myPlex)
        .add(u"myPlexMappingState"_s, i.myPlexMappingState)
        .add(u"myPlexSigninState"_s, i.myPlexSigninState)
        .add(u"myPlexSubscription"_s, i.myPlexSubscription)
        .add(u"myPlexUsername"_s, i.myPlexUsername)
        .add(u"ownerFeatures"_s, i.ownerFeatures)
        .add(u"photoAutoTag"_s, i.photoAutoTag)
        .add(u"platform"_s, i.platform)
        .add(u"platformVersion"_s, i.platformVersion)
        .add(u"pluginHost"_s, i.pluginHost)
        .add(u"readOnlyLibraries"_s, i.readOnlyLibraries)
        .add(u"requestParametersInCookie"_s, i.requestParametersInCookie)
        .add(u"streamingBrainVersion"_s, i.streamingBrainVersion)
        .add(u"syncEnabled"_s, i.syncEnabled)
        .add(u"transcoderActiveVideoSessions"_s, i.transcoderActiveVideoSessions)
        .add(u"transcoderAudio"_s, i.transcoderAudio)
        .add(u"transcoderLyrics"_s, i.transcoderLyrics)
        .add(u"transcoderPhoto"_s, i.transcoderPhoto)
        .add(u"transcoderSubtitles"_s, i.transcoderSubtitles)
        .add(u"transcoderVideo"_s, i.transcoderVideo)
        .add(u"transcoderVideoBitrates"_s, i.transcoderVideoBitrates)
        .add(u"transcoderVideoQualities"_s, i.transcoderVideoQualities)
        .add(u"transcoderVideoResolutions"_s, i.transcoderVideoResolutions)
        .add(u"updatedAt"_s, i.updatedAt)
        .add(u"updater"_s, i.updater)
        .add(u"version"_s, i.version)
        .add(u"voiceSearch"_s, i.voiceSearch)
        .finish();
}
