/*
 * Supplies interface texts in English and Chinese and decides which language applies. Two constant
 * objects hold the texts, and two unlocked pointers select between languages: one for the app,
 * taken from the system on first use unless set earlier, and one for the current localizations,
 * which a caller installs and which may be null. isChineseLocale follows the first pointer,
 * isChineseForBackground the second.
 */
#include "localization.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

QString AppLocalizationsEn::localeName() const
{
    return u"en"_s;
}
QString AppLocalizationsEn::typeLabel() const
{
    return u"Type"_s;
}
QString AppLocalizationsEn::serverVersionLabel() const
{
    return u"Server Version"_s;
}
QString AppLocalizationsEn::cannotOpenEmailApp() const
{
    return u"Cannot open email app"_s;
}

QString AppLocalizationsZh::localeName() const
{
    return u"zh"_s;
}
QString AppLocalizationsZh::typeLabel() const
{
    return u"类型"_s;
}
QString AppLocalizationsZh::serverVersionLabel() const
{
    return u"服务器版本"_s;
}
QString AppLocalizationsZh::cannotOpenEmailApp() const
{
    return u"无法打开邮件应用"_s;
}

namespace {
const AppLocalizationsEn g_en;
const AppLocalizationsZh g_zh;
const AppLocalizations *g_app = nullptr;
const AppLocalizations *g_current = nullptr;

// Cuts at the hyphen, then at the underscore: "zh_Hant-TW" becomes "zh_Hant", then "zh".
QString languageCode(const QString &tag)
{
    // "zh-Hant-TW", "zh_CN", "en-US": the part before the first separator.
    QString code = tag.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    // Deprecated codes that mean one of our languages.
    if (code == u"iw"_s)
        code = u"he"_s;
    return code;
}
} // namespace

const AppLocalizations &lookupAppLocalizations(const QLocale &locale)
{
    // Only the language counts: zh_TW and zh_CN get the same texts. Any language that isSupported
    // refuses ends in the exception below.
    const QString code = languageCode(QLocale::languageToCode(locale.language()));
    if (code == u"en"_s)
        return g_en;
    if (code == u"zh"_s)
        return g_zh;
    throw std::invalid_argument("unsupported locale: " + locale.name().toStdString());
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::Chinese;
}

const AppLocalizations &AppLocalizationsDelegate::load(const QLocale &locale)
{
    return lookupAppLocalizations(locale);
}

QString chooseAppLanguage(const QStringList &preferredLanguages)
{
    // The order of preference decides: "fr-FR", "zh-CN", "en-US" gives "zh". An empty list, or one
    // without a match, falls back to "en".
    for (const QString &tag : preferredLanguages) {
        const QString code = languageCode(tag);
        if (code == u"en"_s || code == u"zh"_s)
            return code;
    }
    return u"en"_s;
}

const AppLocalizations &appLocalizations()
{
    // Resolved once and kept, so a later change of the system language has no effect here. The
    // cast gives both branches a common pointer type.
    if (!g_app)
        g_app = chooseAppLanguage(QLocale::system().uiLanguages()) == u"zh"_s
                    ? static_cast<const AppLocalizations *>(&g_zh)
                    : &g_en;
    return *g_app;
}

void setAppLanguage(const QString &language)
{
    // Anything but exactly "zh" selects English, even "zh-CN", so callers must pass the bare code.
    g_app = language == u"zh"_s ? static_cast<const AppLocalizations *>(&g_zh) : &g_en;
}

const AppLocalizations *currentLocalizations()
{
    return g_current;
}

void setCurrentLocalizations(const AppLocalizations *localizations)
{
    // Only the pointer is kept, so the object must stay alive until it is replaced.
    g_current = localizations;
}

bool isChineseLocale()
{
    return appLocalizations().localeName() == u"zh"_s;
}

bool isChineseForBackground()
{
    // Null counts as Chinese, so until localizations are installed this can be true while
    // isChineseLocale is false.
    return !g_current || g_current->localeName() == u"zh"_s;
}
