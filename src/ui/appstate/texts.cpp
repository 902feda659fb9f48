/*
 * Chooses between Chinese and English text by the current locale, through one shared instance.
 */
#include "texts.h"

#include "core/localization.h"

AppTexts *AppTexts::create(QQmlEngine *, QJSEngine *)
{
    static AppTexts *texts = new AppTexts();
    // Keeps the QML engine from deleting the static instance, which later calls return again.
    QQmlEngine::setObjectOwnership(texts, QQmlEngine::CppOwnership);
    return texts;
}

bool AppTexts::chinese() const
{
    return isChineseLocale();
}

QString AppTexts::pick(const QString &chinese, const QString &english) const
{
    return isChineseLocale() ? chinese : english;
}
