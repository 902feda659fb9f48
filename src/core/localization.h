#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

// The few texts that are looked up by key rather than written as pairs.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    virtual QString localeName() const = 0;
    virtual QString typeLabel() const = 0;
    virtual QString serverVersionLabel() const = 0;
    virtual QString cannotOpenEmailApp() const = 0;
};

class AppLocalizationsEn : public AppLocalizations {
public:
    QString localeName() const override;
    QString typeLabel() const override;
    QString serverVersionLabel() const override;
    QString cannotOpenEmailApp() const override;
};

class AppLocalizationsZh : public AppLocalizations {
public:
    QString localeName() const override;
    QString typeLabel() const override;
    QString serverVersionLabel() const override;
    QString cannotOpenEmailApp() const override;
};

// Throws std::invalid_argument for a language other than English or Chinese.
const AppLocalizations &lookupAppLocalizations(const QLocale &locale);

class AppLocalizationsDelegate {
public:
    static bool isSupported(const QLocale &locale);
    static const AppLocalizations &load(const QLocale &locale);
};

// The language the app shows, from the system's preferred languages in order:
// the first that is English or Chinese (any country or script) wins, else English.
// Gives "en" or "zh".
QString chooseAppLanguage(const QStringList &preferredLanguages);

// The localizations the app runs in; decided once from the system's languages,
// or set by a test.
const AppLocalizations &appLocalizations();
void setAppLanguage(const QString &language);

// Set by the main window after its first frame; null before.
const AppLocalizations *currentLocalizations();
void setCurrentLocalizations(const AppLocalizations *localizations);

// True when the app shows Chinese.
bool isChineseLocale();

// Picks the Chinese or English text of a pair.
inline QString pickText(const QString &chinese, const QString &english)
{
    return isChineseLocale() ? chinese : english;
}

// For code without a view: Chinese while the main window has not set its
// localizations yet.
bool isChineseForBackground();
