/*
 * Keeps the recent search texts in the library settings and turns a text into a search route. No
 * copy is held here: reads take the settings list as it is, and changes edit it in place and
 * finish in save(). While the settings are not loaded, reads give an empty list and changes do
 * nothing.
 */
#include "searchhistory.h"

#include "core/appsettings.h"
#include "core/settingsstore.h"
#include "ui/shell/router.h"

#include <QUrl>

using namespace Qt::StringLiterals;

void addSearchHistory(const QString &text)
{
    SearchHistory::instance().add(text);
}

QString searchLocation(const QString &text)
{
    return u"/search/"_s + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

SearchHistory &SearchHistory::instance()
{
    static SearchHistory *history = new SearchHistory();
    return *history;
}

SearchHistory *SearchHistory::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the object and delete the shared instance when the
    // engine goes.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QStringList SearchHistory::entries() const
{
    return AppSettings::isLoaded() ? AppSettings::library().searchHistory : QStringList();
}

void SearchHistory::add(const QString &text)
{
    if (!AppSettings::isLoaded())
        return;
    QStringList &history = AppSettings::library().searchHistory;
    // Removing first keeps a repeated text from appearing twice: adding b to [a, b, c] gives [b,
    // a, c].
    history.removeOne(text);
    history.prepend(text);
    while (history.size() > maxEntries)
        history.removeLast();
    save();
}

bool SearchHistory::removeAt(int index)
{
    if (!AppSettings::isLoaded())
        return false;
    QStringList &history = AppSettings::library().searchHistory;
    if (index < 0 || index >= history.size())
        return false;
    history.removeAt(index);
    save();
    return true;
}

void SearchHistory::clear()
{
    if (!AppSettings::isLoaded())
        return;
    AppSettings::library().searchHistory.clear();
    save();
}

QStringList SearchHistory::suggestionsFrom(const QStringList &entries, const QString &typed)
{
    QStringList found;
    for (const QString &entry : entries) {
        if (found.size() >= maxSuggestions)
            break;
        // An empty typed text is contained in every entry, so the first five are offered.
        if (entry.contains(typed, Qt::CaseInsensitive))
            found.append(entry);
    }
    return found;
}

void SearchHistory::submit(const QString &text)
{
    add(text);
    Router::instance().push(searchLocation(text));
}

void SearchHistory::save()
{
    saveLibrarySettings();
    Q_EMIT entriesChanged();
}
