/*
 * Edits two ending tips and a list of quote categories as a working copy: the constructor fills it
 * from the stored settings, the setters change it and signal, and save writes it back. The
 * category list is optional, and having one at all, even an empty one, is what quoteOn reports.
 * One fixed table supplies the codes, their order and the labels in both languages, so a category
 * is added or moved there alone.
 */
#include "customcontentsettingspagestate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "core/utils.h"
#include "ui/appstate/quotenotifier.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/shell/linkopener.h"

using namespace Qt::StringLiterals;

namespace {

struct HitokotoType {
    QString code;
    QString english;
    QString chinese;
};

const QList<HitokotoType> &hitokotoTypes()
{
    static const QList<HitokotoType> types = {
        {u"a"_s, u"Animation"_s, u"动画"_s},  {u"b"_s, u"Comic"_s, u"漫画"_s},
        {u"c"_s, u"Game"_s, u"游戏"_s},       {u"d"_s, u"Literature"_s, u"文学"_s},
        {u"e"_s, u"Original"_s, u"原创"_s},   {u"f"_s, u"From Internet"_s, u"来自网络"_s},
        {u"g"_s, u"Other"_s, u"其他"_s},      {u"h"_s, u"Film and Television"_s, u"影视"_s},
        {u"i"_s, u"Poetry"_s, u"诗词"_s},     {u"j"_s, u"Netease Cloud"_s, u"网易云"_s},
        {u"k"_s, u"Philosophy"_s, u"哲学"_s}, {u"l"_s, u"Joke"_s, u"抖机灵"_s},
    };
    return types;
}

// Text that passes is stored as typed, with its outer spaces; only a blank one becomes none.
std::optional<QString> unlessBlank(const QString &text)
{
    if (isBlank(text))
        return std::nullopt;
    return text;
}

} // namespace

QString hitokotoTypeLabel(const QString &code, bool chinese)
{
    for (const HitokotoType &type : hitokotoTypes())
        if (type.code == code)
            return chinese ? type.chinese : type.english;
    return code;
}

const QStringList &hitokotoTypeCodes()
{
    // Built once from the table at the first call, so both share one order.
    static const QStringList codes = [] {
        QStringList all;
        for (const HitokotoType &type : hitokotoTypes())
            all << type.code;
        return all;
    }();
    return codes;
}

QString CustomContentSettingsPageState::hitokotoWebsite()
{
    return u"https://hitokoto.cn"_s;
}

CustomContentSettingsPageState::CustomContentSettingsPageState(QObject *parent) : QObject(parent)
{
    // Without loaded settings the page starts with empty texts and the quotes off.
    if (!AppSettings::isLoaded())
        return;
    const CustomContentSettings &held = AppSettings::customContent();
    m_lyricEnding = held.lyricEndingTips.value_or(QString());
    m_listEnding = held.listEndingTips.value_or(QString());
    m_categories = held.hitokotoForList;
}

void CustomContentSettingsPageState::setLyricEndingText(const QString &text)
{
    if (text == m_lyricEnding)
        return;
    m_lyricEnding = text;
    Q_EMIT lyricEndingTextChanged();
}

void CustomContentSettingsPageState::setListEndingText(const QString &text)
{
    if (text == m_listEnding)
        return;
    m_listEnding = text;
    Q_EMIT listEndingTextChanged();
}

void CustomContentSettingsPageState::setQuoteOn(bool on)
{
    // Switching on again returns here, which keeps the categories already picked; off and then on
    // starts over with an empty list.
    if (on == quoteOn())
        return;
    if (on)
        m_categories = QStringList();
    else
        m_categories.reset();
    Q_EMIT categoriesChanged();
}

QVariantList CustomContentSettingsPageState::categoryChoices() const
{
    QVariantList rows;
    for (const HitokotoType &type : hitokotoTypes())
        rows << QVariantMap{{u"code"_s, type.code},
                            {u"label"_s, isChineseLocale() ? type.chinese : type.english}};
    return rows;
}

void CustomContentSettingsPageState::appendVariable(const QString &variable)
{
    // Goes through the setter so the field is told of the new text; an empty variable changes
    // nothing.
    setLyricEndingText(m_lyricEnding + variable);
}

bool CustomContentSettingsPageState::isCategoryOn(const QString &code) const
{
    return m_categories && m_categories->contains(code);
}

void CustomContentSettingsPageState::setCategoryOn(const QString &code, bool on)
{
    // Three cases are refused: quotes off, a code already in the wanted state, which also keeps a
    // code from being appended twice, and a code outside the table. With [a, c], switching b on
    // gives [a, c, b], then a off gives [c, b].
    if (!m_categories || on == isCategoryOn(code) || !hitokotoTypeCodes().contains(code))
        return;
    if (on)
        m_categories->append(code);
    else
        m_categories->removeAll(code);
    Q_EMIT categoriesChanged();
}

void CustomContentSettingsPageState::save()
{
    if (AppSettings::isLoaded()) {
        CustomContentSettings &held = AppSettings::customContent();
        held.lyricEndingTips = unlessBlank(m_lyricEnding);
        held.listEndingTips = unlessBlank(m_listEnding);
        // Quotes on with no category picked are stored as none, so the next page opened from the
        // settings shows them off, while this one keeps its empty list.
        if (m_categories && !m_categories->isEmpty())
            held.hitokotoForList = m_categories;
        else
            held.hitokotoForList.reset();
        saveCustomContentSettings();
    }
    // The footers read the list-ending tip again when the quote notifies,
    // which the refresh does whatever it fetched.
    if (m_quotes)
        m_quotes->refresh();
    if (m_overlay)
        m_overlay->closeOverlayWithSuccessToast(pickText(u"保存成功"_s, u"Save Success"_s));
}

void CustomContentSettingsPageState::openHitokotoWebsite() const
{
    openExternalLink(hitokotoWebsite());
}
