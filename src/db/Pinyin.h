#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The pinyin kept beside a name, so a name can be found by how it sounds: "shhx" or
// "shanghaihuaxin" for 上海华信. Han characters take their toneless readings (ü as v), ASCII
// letters and digits stay as they are in lower case, everything else is left out.
namespace Pinyin {

// Readings of a name, at most this many: a name whose characters read in more ways keeps the
// usual reading and those that change one character.
inline constexpr int MaxReadings = 4;

// What is stored beside the name: for each reading its initials and its full pinyin, separated by
// spaces ("cq chongqing zq zhongqing" for 重庆); a search pattern holds no space, so it matches
// within one of them. Empty for an empty name.
QString keyOf(const QString &name);

// The column that keeps the pinyin of F_name in the tables that have one (clients, contacts,
// goods, employees); every write of F_name writes it too.
inline constexpr char KeyColumn[] = "F_pinyin";
bool keptIn(const QString &table);
// Where `columns` (to be written to `table`, one value each) hold F_name but not the key, the key
// and its value are added to both.
void addKey(const QString &table, QStringList &columns, QVariantList &values);

// Every reading of one character, the usual one first; empty for a character that is no Han
// character.
QStringList readingsOf(char32_t character);

// What a search text looks for in the stored pinyin. Empty `patterns` when the text has no Latin
// letter, so it is no pinyin search.
struct Query
{
    // Each is looked for anywhere in the pinyin; any of them matching is enough.
    QStringList patterns;
    // The runs of Han characters in a mixed text (上海 of 上海hx): the name itself holds them.
    QStringList hanRuns;
};

Query queryOf(const QString &text);

} // namespace Pinyin
