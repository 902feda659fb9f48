/*
 * Keeps the custom API page's two kinds of state: switches and choices, stored as soon as they are
 * set, and text fields, edited in a draft and stored together by save(). The draft maps field keys
 * to texts; the constructor fills it from the held settings and save() writes it back, both
 * finding the group member for a key through optionalField and addressField. A new text field
 * therefore needs its key in fieldKeys() and in one of those two functions. The path replacement
 * text is also split here, for the page's preview.
 */
#include "customapisettingspagestate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "servers/requestlog.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/linkopener.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The fields whose group member is an optional text.
std::optional<QString> *optionalField(CustomApiSettings &s, const QString &key)
{
    // The pointer leads into `s`, so it reads or writes the very group passed in and is good only
    // while that group lives.
    if (key == u"authentication")
        return &s.authentication;
    if (key == u"lyricUrl")
        return &s.lyricUrl;
    if (key == u"lyricConfirmUrl")
        return &s.lyricConfirmUrl;
    if (key == u"coverUrl")
        return &s.coverUrl;
    if (key == u"songDetailUrl")
        return &s.songDetailUrl;
    if (key == u"songDetailPathRegex")
        return &s.songDetailPathRegex;
    if (key == u"translationAppId")
        return &s.translationAppId;
    if (key == u"translationAppKey")
        return &s.translationAppKey;
    // Null tells the caller to try addressField; no key belongs to both.
    return nullptr;
}

// The translators' addresses: never empty, since a request needs one.
QString *addressField(CustomApiSettings &s, const QString &key)
{
    if (key == u"translationGoogleUrl")
        return &s.translationGoogleUrl;
    if (key == u"translationBaiduUrl")
        return &s.translationBaiduUrl;
    return nullptr;
}

// The group as held; its defaults while the settings are not loaded (a view
// made before start-up has read them), when nothing can be stored either.
const CustomApiSettings &held()
{
    static const CustomApiSettings defaults;
    return AppSettings::isLoaded() ? AppSettings::customApi() : defaults;
}

void change(const std::function<void(CustomApiSettings &)> &edit)
{
    // Before the load the edit is not run at all, so a caller that takes results from its edit
    // must give them a usable value first, as save() does with `fields`.
    if (AppSettings::isLoaded())
        changeSettings<CustomApiSettings>(edit);
}

} // namespace

// Splits the text at the first comma that has no backslash before it; later commas belong to the
// replacement. For example `a\,b,c,d` gives the pattern `a,b` and the replacement `c,d`.
std::pair<QString, QString> parsePathReplacement(const QString &text)
{
    QString pattern;
    QString replacement;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(u',');
        // Without a free comma all the text is pattern and the replacement stays empty.
        if (comma < 0) {
            pattern += rest;
            break;
        }
        // Handled apart because there is no character before the comma to look at. It happens with
        // a leading comma, and right after an escaped one: `a\,,x` gives `a,` and `x`.
        if (comma == 0) {
            replacement = rest.mid(1);
            break;
        }
        // An escaped comma joins the pattern with its backslash, and the search goes on behind it.
        // Each pass shortens `rest`, so the loop ends.
        if (rest.at(comma - 1) == u'\\') {
            pattern += rest.left(comma + 1);
            rest = rest.mid(comma + 1);
            continue;
        }
        pattern += rest.left(comma);
        replacement = rest.mid(comma + 1);
        break;
    }
    // Only the backslash before a comma is dropped; other regex escapes, such as `\d`, pass
    // through unchanged.
    pattern.replace(u"\\,"_s, u","_s);
    replacement.replace(u"\\,"_s, u","_s);
    return {pattern, replacement};
}

QString pathReplacementPreview(const QString &text, bool chinese)
{
    // Text made only of spaces counts as not configured and shows the hint.
    if (text.trimmed().isEmpty())
        return chinese ? u"配置后可在歌曲详情页跳转至对应网页"_s
                       : u"After configuration, you can jump to the corresponding webpage from the "
                         "song details page."_s;
    const auto [pattern, replacement] = parsePathReplacement(text);
    return pattern + u" -> "_s + replacement;
}

QString translationTypeLabel(TranslationType type, bool chinese)
{
    // A value outside the enum ends at the same label as none.
    switch (type) {
    case TranslationType::google:
        return chinese ? u"谷歌翻译"_s : u"Google Translate"_s;
    case TranslationType::baidu:
        return chinese ? u"百度翻译"_s : u"Baidu Translate"_s;
    case TranslationType::none:
        break;
    }
    return chinese ? u"无"_s : u"None"_s;
}

QString targetLanguageLabel(TargetLanguage language, bool chinese)
{
    // Every value other than zhCn is labelled as English.
    if (language == TargetLanguage::zhCn)
        return chinese ? u"中文"_s : u"Chinese"_s;
    return chinese ? u"英文"_s : u"English"_s;
}

const QStringList &CustomApiSettingsPageState::fieldKeys()
{
    // The constructor fills the draft from this list, and editField refuses a key the draft lacks,
    // so a key left out here could be neither edited nor saved.
    static const QStringList keys = {
        u"authentication"_s,       u"lyricUrl"_s,
        u"lyricConfirmUrl"_s,      u"coverUrl"_s,
        u"songDetailUrl"_s,        u"songDetailPathRegex"_s,
        u"translationAppId"_s,     u"translationAppKey"_s,
        u"translationGoogleUrl"_s, u"translationBaiduUrl"_s,
    };
    return keys;
}

CustomApiSettingsPageState::CustomApiSettingsPageState(QObject *parent)
    : QObject(parent), m_hasLastRequest(lastHttpExchange().has_value())
{
    // A copy, because the field helpers need a group they could write to; the held settings are
    // only read here.
    CustomApiSettings settings = held();
    for (const QString &key : fieldKeys()) {
        // An unset text and an empty one both appear as an empty field.
        if (std::optional<QString> *text = optionalField(settings, key))
            m_initial.insert(key, text->value_or(QString()));
        else if (QString *address = addressField(settings, key))
            m_initial.insert(key, *address);
    }
    // Edits go to m_fields alone, so m_initial keeps the texts the page opened with.
    m_fields = m_initial;
}

bool CustomApiSettingsPageState::preferServerApi() const
{
    return held().preferServerApi;
}

void CustomApiSettingsPageState::setPreferServerApi(bool value)
{
    change([value](CustomApiSettings &s) { s.preferServerApi = value; });
    Q_EMIT changed();
}

bool CustomApiSettingsPageState::requestAlbumCover() const
{
    return held().requestAlbumCover;
}

void CustomApiSettingsPageState::setRequestAlbumCover(bool value)
{
    change([value](CustomApiSettings &s) { s.requestAlbumCover = value; });
    Q_EMIT changed();
}

bool CustomApiSettingsPageState::requestArtistImage() const
{
    return held().requestArtistImage;
}

void CustomApiSettingsPageState::setRequestArtistImage(bool value)
{
    change([value](CustomApiSettings &s) { s.requestArtistImage = value; });
    Q_EMIT changed();
}

int CustomApiSettingsPageState::translationType() const
{
    return int(held().translationType);
}

void CustomApiSettingsPageState::setTranslationType(int value)
{
    // The range test relies on none and baidu being the lowest and highest values of the enum.
    // Choosing the current value again neither saves nor signals.
    if (value < int(TranslationType::none) || value > int(TranslationType::baidu) ||
        value == translationType())
        return;
    change([value](CustomApiSettings &s) { s.translationType = TranslationType(value); });
    Q_EMIT changed();
}

int CustomApiSettingsPageState::targetLanguage() const
{
    return int(held().targetLanguage);
}

void CustomApiSettingsPageState::setTargetLanguage(int value)
{
    // Same rule as for the translator: zhCn and enUs must stay the ends of the enum.
    if (value < int(TargetLanguage::zhCn) || value > int(TargetLanguage::enUs) ||
        value == targetLanguage())
        return;
    change([value](CustomApiSettings &s) { s.targetLanguage = TargetLanguage(value); });
    Q_EMIT changed();
}

QString CustomApiSettingsPageState::translationTypeText() const
{
    return translationTypeLabel(held().translationType, isChineseLocale());
}

QString CustomApiSettingsPageState::targetLanguageText() const
{
    return targetLanguageLabel(held().targetLanguage, isChineseLocale());
}

QVariantList CustomApiSettingsPageState::translationTypeChoices() const
{
    QVariantList rows;
    for (const TranslationType type :
         {TranslationType::none, TranslationType::google, TranslationType::baidu})
        rows.append(QVariantMap{{u"value"_s, int(type)},
                                {u"label"_s, translationTypeLabel(type, isChineseLocale())}});
    return rows;
}

QVariantList CustomApiSettingsPageState::targetLanguageChoices() const
{
    QVariantList rows;
    for (const TargetLanguage language : {TargetLanguage::zhCn, TargetLanguage::enUs})
        rows.append(QVariantMap{{u"value"_s, int(language)},
                                {u"label"_s, targetLanguageLabel(language, isChineseLocale())}});
    return rows;
}

QString CustomApiSettingsPageState::pathPreview() const
{
    // Reads the draft, not the stored text, so the preview shows edits that are not saved yet.
    return pathReplacementPreview(fieldText(u"songDetailPathRegex"_s), isChineseLocale());
}

void CustomApiSettingsPageState::setOverlay(ModalOverlayNotifier *overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    Q_EMIT overlayChanged();
}

QString CustomApiSettingsPageState::fieldText(const QString &key) const
{
    return m_fields.value(key).toString();
}

void CustomApiSettingsPageState::editField(const QString &key, const QString &text)
{
    // The constructor's keys are the only ones accepted; an unknown key does not mark the page as
    // edited.
    if (!m_fields.contains(key))
        return;
    m_fields.insert(key, text);
    m_unsaved = true;
    Q_EMIT unsavedEditsChanged();
}

void CustomApiSettingsPageState::save()
{
    // A fresh group, needed only for the default addresses that replace emptied ones.
    CustomApiSettings defaults;
    // The edit works on a copy of the draft and captures it by reference, so it has to run before
    // change() returns.
    QVariantMap fields = m_fields;
    change([&fields, &defaults](CustomApiSettings &s) {
        for (const QString &key : fieldKeys()) {
            const QString text = fields.value(key).toString();
            // An optional text is stored exactly as typed; an emptied field becomes an empty text,
            // not an unset one.
            if (std::optional<QString> *field = optionalField(s, key)) {
                *field = text;
            } else if (QString *address = addressField(s, key)) {
                // An emptied address goes back to the service's own, so
                // that translation keeps working.
                const QString trimmed = text.trimmed();
                *address = trimmed.isEmpty() ? *addressField(defaults, key) : trimmed;
                // Carries the trimmed or restored address back to the draft, so the field shows
                // what was stored.
                fields.insert(key, *address);
            }
        }
    });
    // The draft and the flag are updated before the signals, so a handler already sees the saved
    // texts and no unsaved edits.
    m_fields = fields;
    m_unsaved = false;
    Q_EMIT unsavedEditsChanged();
    Q_EMIT fieldsSaved();
    if (m_overlay)
        m_overlay->closeOverlayWithSuccessToast(pickText(u"保存成功"_s, u"Save Success"_s));
}

QString CustomApiSettingsPageState::documentationAddress()
{
    return websiteAddress() + u"/docs/custom-api"_s;
}

void CustomApiSettingsPageState::openDocumentation() const
{
    openExternalLink(documentationAddress());
}

void CustomApiSettingsPageState::openLink(const QString &address) const
{
    openExternalLink(address);
}

void CustomApiSettingsPageState::refreshLastRequest()
{
    // Only whether an exchange exists is tracked: a newer request replacing the last one emits
    // nothing. The local name hides the function held() in this method.
    const bool held = lastHttpExchange().has_value();
    if (held == m_hasLastRequest)
        return;
    m_hasLastRequest = held;
    Q_EMIT hasLastRequestChanged();
}
