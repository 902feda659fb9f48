#pragma once

#include <QByteArrayList>

// The reading and writing rules a settings group has beyond the common form.
// A group declares them in `static const SettingsRules &codecRules()`; keys are
// the group's JSON keys.
struct SettingsRules {
    // How the group's date-times are written.
    enum class TimeForm {
        // Integer milliseconds since the epoch, null when unset.
        epochMillis,
        // Local "yyyy-MM-dd HH:mm:ss"; an unset time is written as the time of
        // writing, so a text read back always has its times.
        localText,
    };

    // A stored group without one of these keys cannot be read.
    QByteArrayList requiredKeys;
    // Read from texts of earlier versions, never written.
    QByteArrayList readOnlyKeys;
    // Read by writing the value as text and parsing that as a real, so an
    // integer, a real or a numeric text is accepted.
    QByteArrayList realsFromText;
    // The same, parsed as a decimal integer.
    QByteArrayList integersFromText;
    // Every real field takes any JSON number.
    bool anyNumberIsReal = false;
    TimeForm timeForm = TimeForm::epochMillis;
};
