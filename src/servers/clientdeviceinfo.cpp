#include "clientdeviceinfo.h"

#include "data/pinyin.h"

#include <QFile>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

QString modelIdentifier()
{
    QFile file(u"/sys/class/dmi/id/product_name"_s);
    if (file.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(file.readAll()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Virtual machines and boards without firmware tables have no product name.
    return QSysInfo::productType();
}

// Servers show the device name in their session lists, where some of them
// cannot render Chinese: the name goes out as toneless pinyin.
QString pinyinDeviceName(const QString &name)
{
    return chineseToPinyin(name);
}

} // namespace

ClientDeviceInfo clientDeviceInfoFrom(const QString &model, const QString &computerName)
{
    ClientDeviceInfo info;
    for (const QChar c : model) {
        const bool asciiLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digitOrComma = (c >= u'0' && c <= u'9') || c == u',';
        if (!digitOrComma)
            info.device.append(c);
        if (!asciiLetter)
            info.osVersion.append(c);
    }
    info.deviceName = pinyinDeviceName(computerName);
    return info;
}

ClientDeviceInfo readClientDeviceInfo()
{
    return clientDeviceInfoFrom(modelIdentifier(), QSysInfo::machineHostName());
}
