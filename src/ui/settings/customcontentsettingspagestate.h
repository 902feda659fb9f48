#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <optional>

class ModalOverlayNotifier;
class QuoteNotifier;

// The label of a quote category code ("a" to "l"); the code itself for
// one the service has not published.
QString hitokotoTypeLabel(const QString &code, bool chinese);
// The codes in the order the categories page lists them.
const QStringList &hitokotoTypeCodes();

// The custom content page and its categories page share this state: the two
// ending tips as typed and the working category list (none: the quote
// service is off). Nothing is stored until Save.
class CustomContentSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lyricEndingText READ lyricEndingText WRITE setLyricEndingText NOTIFY
                   lyricEndingTextChanged)
    Q_PROPERTY(QString listEndingText READ listEndingText WRITE setListEndingText NOTIFY
                   listEndingTextChanged)
    Q_PROPERTY(bool quoteOn READ quoteOn WRITE setQuoteOn NOTIFY categoriesChanged)
    Q_PROPERTY(QStringList categories READ categories NOTIFY categoriesChanged)
    // The categories page's rows as {code, label}, in their order.
    Q_PROPERTY(QVariantList categoryChoices READ categoryChoices CONSTANT)
    Q_PROPERTY(QString website READ hitokotoWebsite CONSTANT)
    Q_PROPERTY(ModalOverlayNotifier *overlay MEMBER m_overlay)
    Q_PROPERTY(QuoteNotifier *quotes MEMBER m_quotes)
public:
    // The quote service's website, shown and opened from the page.
    static QString hitokotoWebsite();

    explicit CustomContentSettingsPageState(QObject *parent = nullptr);

    QString lyricEndingText() const { return m_lyricEnding; }
    void setLyricEndingText(const QString &text);
    QString listEndingText() const { return m_listEnding; }
    void setListEndingText(const QString &text);
    bool quoteOn() const { return m_categories.has_value(); }
    // On starts an empty list, off drops it.
    void setQuoteOn(bool on);
    QStringList categories() const { return m_categories.value_or(QStringList()); }
    QVariantList categoryChoices() const;

    // A variable link: appended at the end, wherever the caret stands.
    Q_INVOKABLE void appendVariable(const QString &variable);
    Q_INVOKABLE bool isCategoryOn(const QString &code) const;
    // On appends the code (the list keeps the switching order), off removes it.
    Q_INVOKABLE void setCategoryOn(const QString &code, bool on);
    // Stores the group (blank texts and an empty list as none), saves it,
    // starts a quote refresh and shows the toast.
    Q_INVOKABLE void save();
    Q_INVOKABLE void openHitokotoWebsite() const;

Q_SIGNALS:
    void lyricEndingTextChanged();
    void listEndingTextChanged();
    void categoriesChanged();

private:
    QString m_lyricEnding;
    QString m_listEnding;
    std::optional<QStringList> m_categories;
    QPointer<ModalOverlayNotifier> m_overlay;
    QPointer<QuoteNotifier> m_quotes;
};
