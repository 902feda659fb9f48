#pragma once

#include <QString>

// What the default server registry tells servers about this computer.
struct ClientDeviceInfo {
    // The model identifier without digits and commas.
    QString device;
    // The model identifier without ASCII letters.
    QString osVersion;
    // The computer's name, Chinese characters as pinyin.
    QString deviceName;
};

// The model is the firmware's product name where it is readable, the host
// name is the computer's name.
ClientDeviceInfo readClientDeviceInfo();
// The same from given texts (the platform's answers).
ClientDeviceInfo clientDeviceInfoFrom(const QString &model, const QString &computerName);
