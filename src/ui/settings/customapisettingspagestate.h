#pragma once

#include "core/enums.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

class ModalOverlayNotifier;

// "pattern,replacement": the first comma without a backslash before it cuts
// the text; "\," stands for a comma in either half.
std::pair<QString, QString> parsePathReplacement(const QString &text);
// The description under the "Path Replacement" field, as typed so far.
QString pathReplacementPreview(const QString &text, bool chinese);

QString translationTypeLabel(TranslationType type, bool chinese);
QString targetLanguageLabel(TargetLanguage language, bool chinese);

// The custom-API settings page: the switches and menus store and save at
// once; the text fields are edits until Save, which stores all of them.
class CustomApiSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool preferServerApi READ preferServerApi WRITE setPreferServerApi NOTIFY changed)
    Q_PROPERTY(
        bool requestAlbumCover READ requestAlbumCover WRITE setRequestAlbumCover NOTIFY changed)
    Q_PROPERTY(
        bool requestArtistImage READ requestArtistImage WRITE setRequestArtistImage NOTIFY changed)
    Q_PROPERTY(int translationType READ translationType WRITE setTranslationType NOTIFY changed)
    Q_PROPERTY(int targetLanguage READ targetLanguage WRITE setTargetLanguage NOTIFY changed)
    Q_PROPERTY(QString translationTypeText READ translationTypeText NOTIFY changed)
    Q_PROPERTY(QString targetLanguageText READ targetLanguageText NOTIFY changed)
    // The menus' rows as {value, label}, in their order.
    Q_PROPERTY(QVariantList translationTypeChoices READ translationTypeChoices CONSTANT)
    Q_PROPERTY(QVariantList targetLanguageChoices READ targetLanguageChoices CONSTANT)
    // The text fields as filled when the page was made, by field key.
    Q_PROPERTY(QVariantMap initialFields READ initialFields CONSTANT)
    Q_PROPERTY(bool unsavedEdits READ unsavedEdits NOTIFY unsavedEditsChanged)
    Q_PROPERTY(QString pathPreview READ pathPreview NOTIFY unsavedEditsChanged)
    // The lyric service has been called: its last exchange can be shown.
    Q_PROPERTY(bool hasLastRequest READ hasLastRequest NOTIFY hasLastRequestChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    // The keys of the text fields, in the order Save stores them.
    static const QStringList &fieldKeys();

    explicit CustomApiSettingsPageState(QObject *parent = nullptr);

    bool preferServerApi() const;
    void setPreferServerApi(bool value);
    bool requestAlbumCover() const;
    void setRequestAlbumCover(bool value);
    bool requestArtistImage() const;
    void setRequestArtistImage(bool value);
    int translationType() const;
    void setTranslationType(int value);
    int targetLanguage() const;
    void setTargetLanguage(int value);
    QString translationTypeText() const;
    QString targetLanguageText() const;
    QVariantList translationTypeChoices() const;
    QVariantList targetLanguageChoices() const;
    QVariantMap initialFields() const { return m_initial; }
    bool unsavedEdits() const { return m_unsaved; }
    QString pathPreview() const;
    bool hasLastRequest() const { return m_hasLastRequest; }
    ModalOverlayNotifier *overlay() const { return m_overlay; }
    void setOverlay(ModalOverlayNotifier *overlay);

    // A field's text as typed now.
    Q_INVOKABLE QString fieldText(const QString &key) const;
    // Typing in a field: kept until Save.
    Q_INVOKABLE void editField(const QString &key, const QString &text);
    // Stores every field's current text, saves the group and shows the toast.
    Q_INVOKABLE void save();
    // The description links: the custom-API documentation, the Baidu platform.
    Q_INVOKABLE void openDocumentation() const;
    Q_INVOKABLE void openLink(const QString &address) const;
    // Looks again whether an exchange is held: the lyric service may have
    // been called since the page was made (the page shows again).
    Q_INVOKABLE void refreshLastRequest();
    static QString documentationAddress();

Q_SIGNALS:
    void changed();
    void unsavedEditsChanged();
    void overlayChanged();
    void hasLastRequestChanged();
    // The fields show what was stored (an emptied address is the default again).
    void fieldsSaved();

private:
    QVariantMap m_initial;
    QVariantMap m_fields;
    bool m_unsaved = false;
    bool m_hasLastRequest = false;
    QPointer<ModalOverlayNotifier> m_overlay;
};
