#pragma once

// The generated reading table (pinyintable.cpp); read through pinyin.h only.
namespace PinyinTable {
extern const char32_t firstCodePoint;
extern const char syllables[];
extern const char readings[];
} // namespace PinyinTable
