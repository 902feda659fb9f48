/*
 * Decides which audio qualities and transcoding choices each kind of server is offered, turns the
 * qualities into ordered, labelled menu rows, and gives the settings pages one way to read and
 * change the transfer settings. A menu is built by filtering the qualities for the server, sorting
 * them by rank and labelling them in the current language. While the settings are not loaded,
 * reads fall back to defaults and changes are dropped, so callers need no check of their own.
 */
#include "audioquality.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "servers/musicserversettings.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

int audioQualityRank(AudioQuality quality)
{
    // Only the order of these numbers matters here: unknown at 51 sorts just above standard at 50,
    // and a value outside the enum falls through to 0, below every named quality.
    switch (quality) {
    case AudioQuality::origin:
        return 200;
    case AudioQuality::high:
        return 100;
    case AudioQuality::higher:
        return 60;
    case AudioQuality::unknown:
        return 51;
    case AudioQuality::standard:
        return 50;
    case AudioQuality::low:
        return 10;
    }
    return 0;
}

QList<AudioQuality> audioQualityMenuItems(MusicServerType serverType)
{
    QList<AudioQuality> items;
    const bool audioStation = serverType == MusicServerType::audioStation;
    for (const AudioQuality quality :
         {AudioQuality::origin, AudioQuality::high, AudioQuality::standard, AudioQuality::low,
          AudioQuality::higher, AudioQuality::unknown}) {
        // The second test makes unknown and the bit-rate qualities exclude each other, so the rows
        // "Standard" and "Standard (192K)" never meet in one menu.
        const bool keep =
            quality == AudioQuality::origin ||
            (audioStation ? quality == AudioQuality::unknown : quality != AudioQuality::unknown);
        if (keep)
            items << quality;
    }
    // The loop names higher after low, so the sort puts it in place: ranks 200, 100, 50, 10, 60
    // become 200, 100, 60, 50, 10.
    std::stable_sort(items.begin(), items.end(), [](AudioQuality a, AudioQuality b) {
        return audioQualityRank(a) > audioQualityRank(b);
    });
    return items;
}

QList<AudioQuality> audioQualityMenuItems()
{
    return audioQualityMenuItems(currentServerType());
}

QString audioQualityLabel(AudioQuality quality, bool chinese)
{
    switch (quality) {
    case AudioQuality::origin:
        return chinese ? u"无损（不转码）"_s : u"Lossless (No transcoding)"_s;
    case AudioQuality::high:
        return chinese ? u"极高（320K）"_s : u"Very High (320K)"_s;
    case AudioQuality::standard:
        return chinese ? u"标准（192K）"_s : u"Standard (192K)"_s;
    case AudioQuality::low:
        return chinese ? u"较低（128K）"_s : u"Low (128K)"_s;
    case AudioQuality::higher:
        return chinese ? u"较高（256K）"_s : u"High (256K)"_s;
    case AudioQuality::unknown:
        return chinese ? u"标准"_s : u"Standard"_s;
    }
    return {};
}

QVariantList audioQualityMenuEntries(AudioQuality current)
{
    const bool chinese = isChineseLocale();
    QVariantList entries;
    for (const AudioQuality quality : audioQualityMenuItems()) {
        // If `current` is not offered, such as high on Audio Station, no row is selected.
        entries << QVariantMap{{u"quality"_s, int(quality)},
                               {u"label"_s, audioQualityLabel(quality, chinese)},
                               {u"selected"_s, quality == current}};
    }
    return entries;
}

bool aacTranscodeOffered(MusicServerType serverType)
{
    // Compares enum numbers, so the answer depends on the order in which MusicServerType is
    // declared: a kind placed before audioStation is offered AAC, one placed after it is not.
    return int(serverType) < int(MusicServerType::audioStation);
}

bool waitForTranscodeOffered(MusicServerType serverType)
{
    return serverType == MusicServerType::navidrome;
}

QStringList toggledAutoDownloadKeys(QStringList keys, const QString &key, bool on)
{
    if (on) {
        if (!keys.contains(key))
            keys.append(key);
    } else {
        keys.removeAll(key);
    }
    return keys;
}

const TransformSettings &heldTransformSettings()
{
    // Static because a reference to it leaves the function.
    static const TransformSettings defaults;
    return AppSettings::isLoaded() ? AppSettings::transform() : defaults;
}

void changeTransformSettings(const std::function<void(TransformSettings &)> &edit)
{
    if (AppSettings::isLoaded())
        changeSettings<TransformSettings>(edit);
}
