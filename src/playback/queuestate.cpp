/*
 * Turns the shape of a queue into JSON text and back. Writing takes the order, position, play mode
 * and page, and adds song ids when a song repeats; reading puts those ids into savedSongIds and
 * leaves items empty. Whether the indices fit the songs is not checked here, since the songs are
 * not known at this point.
 */
#include "queuestate.h"

#include "core/jsontext.h"

#include <QSet>

using namespace JsonText;

namespace {

Json pageArgsJson(const SongListPageArgs &args)
{
    return Json{{"type", utf8(args.type)},
                {"pageTitle", utf8(args.pageTitle)},
                {"pageSubTitle", utf8(args.pageSubTitle)},
                {"id", utf8(args.id)}};
}

SongListPageArgs pageArgsFrom(const Json &object)
{
    SongListPageArgs args;
    args.type = optionalText(object, "type").value_or(QString());
    args.pageTitle = optionalText(object, "pageTitle").value_or(QString());
    args.pageSubTitle = optionalText(object, "pageSubTitle").value_or(QString());
    args.id = optionalText(object, "id").value_or(QString());
    return args;
}

bool repeatsASong(const QList<QueueItem> &items)
{
    QSet<QString> seen;
    seen.reserve(items.size());
    for (const QueueItem &item : items) {
        // QSet::insert does not tell whether the value was new, so the size is compared instead:
        // for ids a, b, a it stays at 2 on the third insert, which reveals the repeat.
        const qsizetype before = seen.size();
        seen.insert(item->id);
        if (seen.size() == before)
            return true;
    }
    return false;
}

} // namespace

QByteArray queueStateToJson(const QueueState &state)
{
    // Started as an array so that an empty order is written as [] and not as null.
    Json indices = Json::array();
    for (int index : state.effectiveIndices)
        indices.push_back(index);
    Json object{{"id", utf8(state.id)},
                {"effectiveIndices", indices},
                {"currentIndex", state.currentIndex ? Json(*state.currentIndex) : Json(nullptr)},
                {"position", state.position},
                {"playMode", int(state.playMode)},
                {"pageInfo", state.pageInfo ? pageArgsJson(*state.pageInfo) : Json(nullptr)}};
    // The length is tested first, so a longer queue is not scanned for repeats. Items a, b, a give
    // songIds [a, b, a]; items a, b leave the key out.
    if (state.items.size() <= kMaxSavedQueueItems && repeatsASong(state.items)) {
        Json ids = Json::array();
        for (const QueueItem &item : state.items)
            ids.push_back(utf8(item->id));
        object["songIds"] = std::move(ids);
    }
    return dump(object);
}

QueueState queueStateFromJson(QByteArrayView text)
{
    const Json object = parse(text);
    requireObject(object, "last_playlist");
    QueueState state;
    state.id = requiredText(object, "id");
    if (const Json *indices = find(object, "effectiveIndices")) {
        if (!indices->is_array())
            fail("effectiveIndices", "a list of integers");
        for (const Json &index : *indices)
            state.effectiveIndices.append(intValue(index, "effectiveIndices"));
    }
    if (const Json *current = find(object, "currentIndex"))
        state.currentIndex = intValue(*current, "currentIndex");
    state.position = requiredInteger(object, "position");
    // Text without a playMode is read as shuffle, which differs from the default of the struct.
    state.playMode = PlayMode::shuffle;
    if (const Json *mode = find(object, "playMode")) {
        const auto parsed = enumFromIndex<PlayMode>(integerValue(*mode, "playMode"));
        if (!parsed)
            fail("playMode", "an index of PlayMode");
        state.playMode = *parsed;
    }
    const Json *page = find(object, "pageInfo");
    if (page)
        requireObject(*page, "pageInfo");
    // Without pageInfo an empty object is read in its place, so a restored state holds a page with
    // empty texts rather than none.
    state.pageInfo = pageArgsFrom(page ? *page : Json::object());
    if (const Json *ids = find(object, "songIds")) {
        if (!ids->is_array())
            fail("songIds", "a list of texts");
        for (const Json &id : *ids)
            state.savedSongIds.append(textValue(id, "songIds"));
    }
    return state;
}
