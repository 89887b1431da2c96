#include "Pinyin.h"

#include "Schema.h"

#include <QHash>
#include <QVarLengthArray>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
std::string transliterated(icu::Transliterator &hanLatin, char32_t character)
{
    icu::UnicodeString text(static_cast<UChar32>(character));
    hanLatin.transliterate(text);
    std::string reading;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c == 0x0308 && !reading.empty() && reading.back() == 'u')
            reading.back() = 'v'; // the diaeresis of ü
        else if (c < 0x80 && QChar::isLetter(c))
            reading += char(QChar(c).toLower().unicode());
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

// Every reading of one character, one after another in `text`; none for a character that is no
// Han character. A name's key is made from these without asking ICU again.
struct Readings
{
    static constexpr int Most = 8;
    std::string text;
    std::array<quint8, Most + 1> starts {};
    int count = 0;

    std::string_view at(int i) const
    {
        return std::string_view(text).substr(starts[std::size_t(i)],
                                             starts[std::size_t(i) + 1] - starts[std::size_t(i)]);
    }
    void append(std::string_view reading)
    {
        if (count == Most || reading.empty())
            return;
        for (int i = 0; i < count; ++i) {
            if (at(i) == reading)
                return;
        }
        text += reading;
        starts[std::size_t(++count)] = quint8(text.size());
    }
};

// The readings of the code points, 256 to a block. A block is made from ICU the first time one of
// its characters is read, under a lock, and never changes after: readers take it without one.
constexpr int BlockBits = 8;
constexpr char32_t BlockSize = 1u << BlockBits;
constexpr char32_t FirstHanBlock = 0x2E80 >> BlockBits; // nothing below is Han
constexpr char32_t Blocks = 0x110000 >> BlockBits;

struct Block
{
    std::array<Readings, BlockSize> readings;
};

std::array<std::atomic<const Block *>, Blocks> blocks {};
std::mutex blocksMaking;
std::vector<std::unique_ptr<Block>> blocksMade; // owns what `blocks` points to

const Block *makeBlock(char32_t block)
{
    std::lock_guard<std::mutex> lock(blocksMaking);
    if (const Block *made = blocks[block].load(std::memory_order_acquire))
        return made;
    static const std::unique_ptr<icu::Transliterator> hanLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; NFD", UTRANS_FORWARD, status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    auto made = std::make_unique<Block>();
    for (char32_t i = 0; i < BlockSize; ++i) {
        const char32_t character = (block << BlockBits) | i;
        if (!isHan(character))
            continue;
        Readings &readings = made->readings[i];
        if (hanLatin)
            readings.append(transliterated(*hanLatin, character));
        for (const QString &other : polyphones().value(character))
            readings.append(other.toStdString());
    }
    const Block *published = made.get();
    blocksMade.push_back(std::move(made));
    blocks[block].store(published, std::memory_order_release);
    return published;
}

const Readings &readingsAt(char32_t character)
{
    static const Readings none;
    const char32_t block = character >> BlockBits;
    if (block < FirstHanBlock || block >= Blocks)
        return none;
    const Block *found = blocks[block].load(std::memory_order_acquire);
    if (!found)
        found = makeBlock(block);
    return found->readings[character & (BlockSize - 1)];
}

// One character of a text that has readings: a Han character, or an ASCII letter or digit that
// reads as itself.
struct Unit
{
    const Readings *readings = nullptr; // null for a letter or digit
    char self = 0;

    int count() const { return readings ? readings->count : 1; }
    std::string_view at(int i) const { return readings ? readings->at(i) : std::string_view(&self, 1); }
};

using Units = QVarLengthArray<Unit, 64>;

// Characters that folding to lower case and half width (NFKC) leaves as they are or maps by a
// rule known here: ASCII, the common Han blocks and the full-width forms of ASCII. A text of these
// alone is folded as it is read; any other takes QString's folding.
bool foldsByHand(char16_t c)
{
    return c < 0x80 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
}

// The units of `text`, folded to lower case and half width first; `character` hears every folded
// character with its unit (null for one that has no reading).
template<typename Heard> void unitsOf(const QString &text, Units &units, Heard character)
{
    const auto take = [&](char32_t c) {
        if (isAsciiLetterOrDigit(c)) {
            units.append({nullptr, char(c)});
            character(c, &units.back());
        } else if (const Readings &readings = readingsAt(c); readings.count > 0) {
            units.append({&readings, 0});
            character(c, &units.back());
        } else {
            character(c, nullptr);
        }
    };
    bool byHand = true;
    for (const QChar c : text)
        byHand = byHand && foldsByHand(c.unicode());
    if (byHand) {
        for (const QChar q : text) {
            char32_t c = q.unicode();
            if (c >= 0xFF01 && c <= 0xFF5E)
                c -= 0xFEE0; // full width to ASCII
            if (c >= U'A' && c <= U'Z')
                c += U'a' - U'A';
            take(c);
        }
        return;
    }
    const QString folded = text.normalized(QString::NormalizationForm_KC).toLower();
    for (const uint code : folded.toUcs4())
        take(static_cast<char32_t>(code));
}

// Which reading each unit takes, for at most MaxReadings ways of reading the whole: every way when
// there are few, else the usual one and those that change one character.
using Choice = QVarLengthArray<quint8, 64>;
using Choices = QVarLengthArray<Choice, MaxReadings>;

void choicesOf(const Units &units, Choices &choices)
{
    QVarLengthArray<qsizetype, 8> many;
    qint64 product = 1;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units.at(i).count() > 1) {
            if (many.size() <= MaxReadings)
                many.append(i);
            product = std::min<qint64>(product * units.at(i).count(), MaxReadings + 1);
        }
    }
    const Choice usual(units.size(), 0);
    choices.append(usual);
    if (product <= MaxReadings) {
        for (const qsizetype at : std::as_const(many)) {
            const qsizetype before = choices.size();
            for (int reading = 1; reading < units.at(at).count(); ++reading) {
                for (qsizetype i = 0; i < before; ++i) {
                    Choice choice = choices.at(i);
                    choice[at] = quint8(reading);
                    choices.append(choice);
                }
            }
        }
        return;
    }
    for (const qsizetype at : std::as_const(many)) {
        for (int reading = 1; reading < units.at(at).count(); ++reading) {
            if (choices.size() >= MaxReadings)
                return;
            Choice choice = usual;
            choice[at] = quint8(reading);
            choices.append(choice);
        }
    }
}

// The initials and full pinyin of every way of reading the units, each once, in order.
class Words
{
public:
    explicit Words(const Units &units)
    {
        Choices choices;
        choicesOf(units, choices);
        for (const Choice &choice : std::as_const(choices)) {
            std::string initials;
            std::string full;
            for (qsizetype i = 0; i < units.size(); ++i) {
                const std::string_view reading = units.at(i).at(choice.at(i));
                initials += reading.front();
                full += reading;
            }
            add(initials);
            add(full);
        }
    }
    qsizetype size() const { return m_words.size(); }
    std::string_view at(qsizetype i) const { return m_words.at(i); }

private:
    void add(const std::string &word)
    {
        for (const std::string &known : std::as_const(m_words)) {
            if (known == word)
                return;
        }
        m_words.append(word);
    }
    QVarLengthArray<std::string, 2 * MaxReadings> m_words;
};

} // namespace

QStringList readingsOf(char32_t character)
{
    const Readings &readings = readingsAt(character);
    QStringList list;
    for (int i = 0; i < readings.count; ++i) {
        const std::string_view reading = readings.at(i);
        list.append(QString::fromLatin1(reading.data(), qsizetype(reading.size())));
    }
    return list;
}

QString keyOf(const QString &name)
{
    Units units;
    unitsOf(name, units, [](char32_t, const Unit *) {});
    if (units.isEmpty())
        return QStringLiteral("");
    const Words words(units);
    QVarLengthArray<char, 256> key;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            key.append(' ');
        key.append(words.at(i).data(), qsizetype(words.at(i).size()));
    }
    return QString::fromLatin1(key.constData(), key.size());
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
    Units units;
    QString run;
    unitsOf(text, units, [&](char32_t c, const Unit *unit) {
        if (unit && unit->readings) {
            run += QString::fromUcs4(&c, 1);
        } else if (!run.isEmpty()) {
            query.hanRuns.append(run);
            run.clear();
        }
    });
    if (!run.isEmpty())
        query.hanRuns.append(run);
    // A pattern is the same as a word of the key: a letter or digit is its own initial.
    const Words words(units);
    for (qsizetype i = 0; i < words.size(); ++i)
        query.patterns.append(QString::fromLatin1(words.at(i).data(), qsizetype(words.at(i).size())));
    return query;
}

} // namespace Pinyin
