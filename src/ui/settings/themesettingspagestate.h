#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QRgb>
#include <QString>
#include <QVariantList>

#include <optional>

// One entry of the primary-colour menu; none stands for "Default".
struct PrimaryColorChoice {
    const char16_t *english;
    const char16_t *chinese;
    std::optional<QRgb> color;
};
// "Default" first, then the eleven colours in menu order.
const QList<PrimaryColorChoice> &primaryColorChoices();

// The theme settings page over the held theme group. It keeps no copy: every
// value is read from the group, every choice changes one field, saves the
// whole group and tells the rest of the app in the way that field needs.
class ThemeSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int themeType READ themeType NOTIFY changed)
    Q_PROPERTY(QString themeTypeText READ themeTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList themeTypeChoices READ themeTypeChoices CONSTANT)
    // The menu entry of the stored colour: 0 for "Default", -1 for a stored
    // colour that is none of the menu's.
    Q_PROPERTY(int primaryColorIndex READ primaryColorIndex NOTIFY changed)
    // The stored colour, or the theme's primary colour when none is stored.
    Q_PROPERTY(QColor primaryColorSwatch READ primaryColorSwatch NOTIFY changed)
    // "Default" carries the theme's own colour (themeColor), the others theirs.
    Q_PROPERTY(QVariantList primaryColorChoices READ primaryColorMenu CONSTANT)
    Q_PROPERTY(bool customBackgroundOffered READ customBackgroundOffered NOTIFY changed)
    Q_PROPERTY(int homeSuggestionType READ homeSuggestionType NOTIFY changed)
    Q_PROPERTY(QString homeSuggestionTypeText READ homeSuggestionTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList homeSuggestionTypeChoices READ homeSuggestionTypeChoices CONSTANT)
    Q_PROPERTY(int albumCoverStyle READ albumCoverStyle NOTIFY changed)
    Q_PROPERTY(QString albumCoverStyleText READ albumCoverStyleText NOTIFY changed)
    Q_PROPERTY(QVariantList albumCoverStyleChoices READ albumCoverStyleChoices CONSTANT)
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY changed)
public:
    explicit ThemeSettingsPageState(QObject *parent = nullptr);

    int themeType() const;
    QString themeTypeText() const;
    QVariantList themeTypeChoices() const;
    int primaryColorIndex() const;
    QColor primaryColorSwatch() const;
    QVariantList primaryColorMenu() const;
    bool customBackgroundOffered() const;
    int homeSuggestionType() const;
    QString homeSuggestionTypeText() const;
    QVariantList homeSuggestionTypeChoices() const;
    int albumCoverStyle() const;
    QString albumCoverStyleText() const;
    QVariantList albumCoverStyleChoices() const;
    bool powerSaveMode() const;

    // The current value is no choice: choosing it again changes nothing.
    Q_INVOKABLE void chooseThemeType(int type);
    Q_INVOKABLE void choosePrimaryColor(int index);
    Q_INVOKABLE void chooseHomeSuggestionType(int type);
    Q_INVOKABLE void chooseAlbumCoverStyle(int style);
    Q_INVOKABLE void setPowerSaveMode(bool on);

Q_SIGNALS:
    void changed();
};
