#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

// Records a searched text in the saved history: an equal entry (compared
// exactly) moves to the front, the list keeps the newest 10. The empty text is
// recorded like any other.
void addSearchHistory(const QString &text);

// The search page of a text: "/search/" and the text as one encoded path
// segment, so "/", "?", "#", "%" and "+" stay part of it.
QString searchLocation(const QString &text);

// The saved search history for the views, newest first. Every change of the
// history goes through here, so the sidebar's suggestions and an open search
// page follow each other.
class SearchHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList entries READ entries NOTIFY entriesChanged)
public:
    static constexpr int maxEntries = 10;
    // The sidebar field offers this many at a time.
    static constexpr int maxSuggestions = 5;

    static SearchHistory &instance();
    static SearchHistory *create(QQmlEngine *, QJSEngine *);

    QStringList entries() const;
    Q_INVOKABLE void add(const QString &text);
    // The entry at `index` leaves the history; false past the end.
    Q_INVOKABLE bool removeAt(int index);
    Q_INVOKABLE void clear();
    // The entries the sidebar field offers for its text: those of `entries`
    // containing it (ignoring case), in their order, at most five.
    Q_INVOKABLE static QStringList suggestionsFrom(const QStringList &entries,
                                                   const QString &typed);
    // The sidebar field's Return or chosen suggestion: the text is recorded,
    // then its search page is pushed.
    Q_INVOKABLE void submit(const QString &text);

Q_SIGNALS:
    void entriesChanged();

private:
    SearchHistory() = default;
    void save();
};
