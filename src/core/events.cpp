/*
 * Turns two enumerations into text: a background task's default label, in Chinese or English, and
 * the log name of a lifecycle state.
 */
#include "events.h"

using namespace Qt::StringLiterals;

// The language comes from the caller; no locale is read here. For example, downloadAudio with
// false gives "Audio download task".
QString backgroundTaskStandardText(BackgroundTaskType type, bool chinese)
{
    // The switch has no default case, so a compiler that checks enum switches can warn when a new
    // type lacks a text.
    switch (type) {
    case BackgroundTaskType::connectServer:
        return chinese ? u"正在连接服务器"_s : u"Connecting to the server"_s;
    case BackgroundTaskType::loadHomeData:
        return chinese ? u"加载首页数据中..."_s : u"Loading home data..."_s;
    case BackgroundTaskType::downloadAudio:
        return chinese ? u"音频下载任务"_s : u"Audio download task"_s;
    case BackgroundTaskType::getServerStatus:
        return chinese ? u"获取服务器状态中..."_s : u"Getting server status..."_s;
    case BackgroundTaskType::loadingData:
        return chinese ? u"加载数据中..."_s : u"Loading data..."_s;
    case BackgroundTaskType::loadingSongList:
        return chinese ? u"获取歌单数据中..."_s : u"Getting song list data..."_s;
    case BackgroundTaskType::loadingFavorite:
        return chinese ? u"获取收藏数据中..."_s : u"Getting favorite data..."_s;
    case BackgroundTaskType::loadingAlbum:
        return chinese ? u"获取专辑中..."_s : u"Getting album..."_s;
    case BackgroundTaskType::loadingArtist:
        return chinese ? u"获取歌手中..."_s : u"Getting artist..."_s;
    case BackgroundTaskType::loadingSong:
        return chinese ? u"获取歌曲中..."_s : u"Getting song..."_s;
    }
    // Reached only by a value outside the enumeration, such as a cast from an unchecked number;
    // the result is a null string.
    return {};
}

QString lifecycleStateText(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationHidden:
        return u"AppLifecycleState.paused"_s;
    case Qt::ApplicationInactive:
        return u"AppLifecycleState.inactive"_s;
    case Qt::ApplicationActive:
        return u"AppLifecycleState.resumed"_s;
    // Leaves the switch to share the final return, so an unlisted value also reads as suspended.
    case Qt::ApplicationSuspended:
        break;
    }
    return u"AppLifecycleState.suspended"_s;
}
