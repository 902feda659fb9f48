#pragma once

#include <QString>
#include <QStringView>

// Chinese characters to pinyin, from the generated Unihan table. Traditional
// characters read as their simplified forms; a character with several readings
// takes its customary one. Every other character is kept as it is.

// The toneless syllable of each Chinese character, ü written as v, with nothing
// between the syllables: "北京 Office" gives "beijing Office".
QString chineseToPinyin(QStringView text);

// The first letter of each Chinese character's syllable: "第2集" gives "d2j".
QString chineseToPinyinInitials(QStringView text);
// The same; a text without Chinese characters comes back shared, without a copy.
QString chineseToPinyinInitials(const QString &text);

// The letter a name is filed under in an A-Z index: the pinyin initial of its
// first character, upper-cased, or "#" when that is not a letter A-Z.
QString nameIndexLetter(const QString &name);

// The syllable of one code point, empty when it has no reading.
QString pinyinOfCodePoint(char32_t codePoint);
