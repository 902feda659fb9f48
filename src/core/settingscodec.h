#pragma once

#include "core/settingsrules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaObject>

#include <stdexcept>

// The one JSON codec of the settings groups, driven by each group's property
// list: compact text, keys in property order, reals always with a fraction
// part, non-ASCII as it is, null for unset values, enumerations as their index.
namespace SettingsCodec {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WriteOptions {
    // Also write the keys the group only reads (to keep secrets of an old text
    // in place until the secure store has them).
    bool includeReadOnlyKeys = false;
};

QByteArray write(const QMetaObject &meta, const void *group, const SettingsRules &rules,
                 WriteOptions options);
// `group` starts with the field-missing defaults; every present, non-null key
// overwrites its field. Throws Error on a text that is no object, a value of
// another kind, an enumeration index out of range or a missing required key.
void read(const QMetaObject &meta, void *group, QByteArrayView text, const SettingsRules &rules);

template <typename G>
concept HasRules = requires
{
    G::codecRules();
};
template <typename G>
concept HasFieldMissing = requires
{
    G::fieldMissing();
};

template <typename G> const SettingsRules &rulesOf()
{
    if constexpr (HasRules<G>) {
        return G::codecRules();
    } else {
        static const SettingsRules none;
        return none;
    }
}

template <typename G> G fieldMissingOf()
{
    if constexpr (HasFieldMissing<G>)
        return G::fieldMissing();
    else
        return G();
}

} // namespace SettingsCodec

// The group's JSON text.
template <typename G>
QByteArray settingsToJson(const G &group, SettingsCodec::WriteOptions options = {})
{
    return SettingsCodec::write(G::staticMetaObject, &group, SettingsCodec::rulesOf<G>(), options);
}

// The group's reader. Throws SettingsCodec::Error.
template <typename G> G settingsFromJson(QByteArrayView text)
{
    G group = SettingsCodec::fieldMissingOf<G>();
    SettingsCodec::read(G::staticMetaObject, &group, text, SettingsCodec::rulesOf<G>());
    return group;
}
