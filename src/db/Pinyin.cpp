#include "Pinyin.h"

#include "Schema.h"

#include <QHash>
#include <QSet>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

namespace Pinyin {

namespace {

// Characters that names often read in more than one way, with the readings ICU's one reading
// per character leaves out. Toneless; ü is written v.
const char *const Polyphones[][2] = {
    {"重", "zhong chong"}, {"长", "chang zhang"}, {"行", "xing hang"},   {"乐", "le yue"},    {"厦", "sha xia"},
    {"单", "dan shan"},    {"曾", "zeng ceng"},   {"朝", "chao zhao"},   {"藏", "cang zang"}, {"传", "chuan zhuan"},
    {"调", "tiao diao"},   {"都", "du dou"},      {"还", "hai huan"},    {"解", "jie xie"},   {"会", "hui kuai"},
    {"角", "jiao jue"},    {"率", "lv shuai"},    {"区", "qu ou"},       {"仇", "chou qiu"},  {"参", "can shen cen"},
    {"沈", "shen chen"},   {"石", "shi dan"},     {"宿", "su xiu"},      {"万", "wan mo"},    {"尉", "wei yu"},
    {"薄", "bo bao"},      {"堡", "bao pu bu"},   {"秘", "mi bi"},       {"查", "cha zha"},   {"柏", "bai bo"},
    {"盛", "sheng cheng"}, {"省", "sheng xing"},  {"大", "da dai"},      {"南", "nan na"},    {"六", "liu lu"},
    {"朴", "pu piao"},     {"翟", "zhai di"},     {"种", "zhong chong"}, {"弹", "dan tan"},   {"乘", "cheng sheng"},
    {"差", "cha chai ci"}, {"地", "di de"},       {"和", "he huo"},      {"系", "xi ji"},     {"期", "qi ji"},
    {"合", "he ge"},       {"强", "qiang jiang"}, {"数", "shu shuo"},    {"奇", "qi ji"},     {"降", "jiang xiang"},
    {"露", "lu lou"},      {"落", "luo la"},      {"便", "bian pian"},   {"蔚", "wei yu"},    {"缪", "miao mou"},
    {"员", "yuan yun"},    {"覃", "qin tan"},     {"召", "zhao shao"},   {"车", "che ju"},    {"卡", "ka qia"},
    {"校", "xiao jiao"},   {"阿", "a e"},         {"叶", "ye xie"},      {"番", "fan pan"},   {"贾", "jia gu"},
    {"泊", "bo po"},       {"给", "gei ji"},      {"识", "shi zhi"},     {"莎", "sha suo"},   {"塞", "sai se"},
    {"色", "se shai"},     {"冲", "chong"},       {"广", "guang an"},    {"佛", "fo fu"},     {"华", "hua"},
    {"女", "nv nu"},       {"绿", "lv lu"},       {"吕", "lv lu"},       {"旅", "lv lu"},     {"律", "lv lu"},
};

const QHash<char32_t, QStringList> &polyphones()
{
    static const QHash<char32_t, QStringList> table = [] {
        QHash<char32_t, QStringList> readings;
        for (const auto &[character, spoken] : Polyphones) {
            const QList<uint> code = QString::fromUtf8(character).toUcs4();
            readings.insert(code.constFirst(), QString::fromLatin1(spoken).split(u' '));
        }
        return readings;
    }();
    return table;
}

// ICU's reading of one character, toneless, ü as v.
QString transliterated(char32_t character)
{
    thread_local std::unique_ptr<icu::Transliterator> hanLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; NFD", UTRANS_FORWARD, status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (!hanLatin)
        return {};
    icu::UnicodeString text(static_cast<UChar32>(character));
    hanLatin->transliterate(text);
    QString reading;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c == 0x0308 && reading.endsWith(u'u'))
            reading.back() = u'v'; // the diaeresis of ü
        else if (c < 0x80 && QChar::isLetter(c))
            reading += QChar(c).toLower();
    }
    return reading;
}

bool isHan(char32_t character)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(character), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// The readings of each character of a text that has any: Han characters and ASCII letters and
// digits (as themselves). The text is folded to lower case and half width first.
struct Unit
{
    QStringList readings;
    bool han = false;
};

QList<Unit> unitsOf(const QString &text, QStringList *hanRuns = nullptr)
{
    QList<Unit> units;
    QString run;
    const QString folded = text.normalized(QString::NormalizationForm_KC).toLower();
    for (const uint code : folded.toUcs4()) {
        const auto c = static_cast<char32_t>(code);
        if (isAsciiLetterOrDigit(c)) {
            units.append({{QString(QChar(char16_t(c)))}, false});
        } else if (const QStringList readings = readingsOf(c); !readings.isEmpty()) {
            units.append({readings, true});
            if (hanRuns)
                run += QString::fromUcs4(&c, 1);
            continue;
        }
        if (hanRuns && !run.isEmpty()) {
            hanRuns->append(run);
            run.clear();
        }
    }
    if (hanRuns && !run.isEmpty())
        hanRuns->append(run);
    return units;
}

// Which reading each unit takes, for at most MaxReadings ways of reading the whole: every way when
// there are few, else the usual one and those that change one character.
QList<QList<int>> choicesOf(const QList<Unit> &units)
{
    QList<int> many;
    qint64 product = 1;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units.at(i).readings.size() > 1) {
            many.append(int(i));
            product = std::min<qint64>(product * units.at(i).readings.size(), MaxReadings + 1);
        }
    }
    const QList<int> usual(units.size(), 0);
    QList<QList<int>> choices {usual};
    if (product <= MaxReadings) {
        for (const int at : std::as_const(many)) {
            const qsizetype before = choices.size();
            for (int reading = 1; reading < units.at(at).readings.size(); ++reading) {
                for (qsizetype i = 0; i < before; ++i) {
                    QList<int> choice = choices.at(i);
                    choice[at] = reading;
                    choices.append(choice);
                }
            }
        }
        return choices;
    }
    for (const int at : std::as_const(many)) {
        for (int reading = 1; reading < units.at(at).readings.size(); ++reading) {
            if (choices.size() >= MaxReadings)
                return choices;
            QList<int> choice = usual;
            choice[at] = reading;
            choices.append(choice);
        }
    }
    return choices;
}

} // namespace

QStringList readingsOf(char32_t character)
{
    if (character < 0x2E80 || !isHan(character))
        return {};
    thread_local QHash<char32_t, QStringList> known;
    if (const auto found = known.constFind(character); found != known.constEnd())
        return *found;
    QStringList readings;
    if (const QString usual = transliterated(character); !usual.isEmpty())
        readings.append(usual);
    for (const QString &other : polyphones().value(character)) {
        if (!readings.contains(other))
            readings.append(other);
    }
    known.insert(character, readings);
    return readings;
}

QString keyOf(const QString &name)
{
    const QList<Unit> units = unitsOf(name);
    if (units.isEmpty())
        return QStringLiteral("");
    QStringList words;
    for (const QList<int> &choice : choicesOf(units)) {
        QString initials;
        QString full;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const QString &reading = units.at(i).readings.at(choice.at(i));
            initials += reading.front();
            full += reading;
        }
        for (const QString &word : {initials, full}) {
            if (!words.contains(word))
                words.append(word);
        }
    }
    return words.join(u' ');
}

bool keptIn(const QString &table)
{
    const TableDef *def = Schema::table(table);
    return def && def->hasColumn(QLatin1String(KeyColumn));
}

void addKey(const QString &table, QStringList &columns, QVariantList &values)
{
    qsizetype name = -1;
    for (qsizetype i = 0; i < columns.size() && name < 0; ++i)
        name = columns.at(i).compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0 ? i : -1;
    if (name < 0 || name >= values.size() || columns.contains(QLatin1String(KeyColumn), Qt::CaseInsensitive)
        || !keptIn(table))
        return;
    columns.append(QLatin1String(KeyColumn));
    values.append(keyOf(values.at(name).toString()));
}

Query queryOf(const QString &text)
{
    Query query;
    bool letters = false;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC))
        letters = letters || (c.unicode() < 0x80 && c.isLetter());
    if (!letters)
        return query;
    const QList<Unit> units = unitsOf(text, &query.hanRuns);
    for (const QList<int> &choice : choicesOf(units)) {
        QString initials;
        QString full;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const QString &reading = units.at(i).readings.at(choice.at(i));
            initials += units.at(i).han ? QString(reading.front()) : reading;
            full += reading;
        }
        for (const QString &pattern : {initials, full}) {
            if (!query.patterns.contains(pattern))
                query.patterns.append(pattern);
        }
    }
    return query;
}

} // namespace Pinyin
