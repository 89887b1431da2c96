/*
 * Checks that Pinyin's kept per-character readings, keyOf and queryOf give exactly what a
 * reference built on ICU gives. icuReading transliterates one character, referenceReadings adds
 * the kept extra readings, referenceUnits folds a text into letter, digit and Han units,
 * referenceChoices picks the reading combinations to use, and referenceWords turns each
 * combination into an initials word and a full word. The tests compare whole Unicode ranges one
 * character at a time, fixed and seeded random names, and keys built by four threads at once.
 */
#include "db/Pinyin.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <memory>
#include <vector>

namespace {

// The keys as they were made before the readings were kept per character: ICU asked for every
// character of every name, the readings in string lists. The stored keys of every database were
// made this way, so the kept readings must give the very same bytes.
QString icuReading(char32_t character)
{
    // Made once, on first use, and shared by every later call; a failed creation leaves it null.
    static const std::unique_ptr<icu::Transliterator> hanLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; NFD", UTRANS_FORWARD, status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    // The NFD step splits marked vowels, so tone marks become separate combining characters that
    // the loop below drops.
    icu::UnicodeString text(static_cast<UChar32>(character));
    hanLatin->transliterate(text);
    QString reading;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        // A combining diaeresis right after u turns that u into v, other marks and non-ASCII
        // characters are skipped, and ASCII letters are lowered: l, u, U+0308, U+030C gives "lv".
        if (c == 0x0308 && reading.endsWith(u'u'))
            reading.back() = u'v';
        else if (c < 0x80 && QChar::isLetter(c))
            reading += QChar(c).toLower();
    }
    return reading;
}

bool icuHan(char32_t character)
{
    UErrorCode status = U_ZERO_ERROR;
    // True only for characters ICU places in the Han script, and only when the lookup itself
    // succeeded.
    return uscript_getScript(static_cast<UChar32>(character), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// Every reading: ICU's first, then the other readings names are known to have (the kept list's
// beyond the first; the polyphonic rows of tst_pinyinsearch check those by hand).
QStringList referenceReadings(char32_t character)
{
    // Nothing below U+2E80 or outside the Han script gets a reading, so such a character makes a
    // unit only if it is a letter or digit.
    if (character < 0x2E80 || !icuHan(character))
        return {};
    QStringList readings;
    // ICU's reading, when not empty, comes first, and index 0 is the reading every choice starts
    // from.
    if (const QString usual = icuReading(character); !usual.isEmpty())
        readings.append(usual);
    const QStringList kept = Pinyin::readingsOf(character);
    // Kept readings from the second one on are appended unless already present; the first kept
    // reading is compared with ICU's in everyCharacterAsIcuReadsIt.
    for (qsizetype i = 1; i < kept.size(); ++i) {
        if (!readings.contains(kept.at(i)))
            readings.append(kept.at(i));
    }
    return readings;
}

// One position of a folded text: a single letter or digit with its one reading and han false, or a
// Han character with all its readings.
struct Unit
{
    QStringList readings;
    bool han = false;
};

// NFKC and lower-casing fold full-width forms, compatibility characters and composing marks before
// each character is classed. A character with no unit still ends the current Han run, so hanRuns
// gets each stretch of consecutive readable Han characters: "上海\thx" gives units 上, 海, h, x and
// the single run "上海".
QList<Unit> referenceUnits(const QString &text, QStringList *hanRuns = nullptr)
{
    QList<Unit> units;
    QString run;
    const QString folded = text.normalized(QString::NormalizationForm_KC).toLower();
    for (const uint code : folded.toUcs4()) {
        const auto c = static_cast<char32_t>(code);
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            units.append({{QString(QChar(char16_t(c)))}, false});
        } else if (const QStringList readings = referenceReadings(c); !readings.isEmpty()) {
            units.append({readings, true});
            if (hanRuns)
                run += QString::fromUcs4(&c, 1);
            // Skipping the run-closing step keeps consecutive Han characters in the same run.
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

// Each choice holds a reading index per unit, and choice 0 takes index 0 everywhere. When the
// product of the reading counts of polyphonic units is within Pinyin::MaxReadings, every
// combination is made; otherwise only single-unit variations of choice 0, at most MaxReadings
// choices in all.
QList<QList<int>> referenceChoices(const QList<Unit> &units)
{
    QList<int> many;
    qint64 product = 1;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units.at(i).readings.size() > 1) {
            many.append(int(i));
            // Capped at MaxReadings + 1, so a long name cannot overflow the product yet still
            // counts as too many; counts 2 and 3 give 6.
            product = std::min<qint64>(product * units.at(i).readings.size(), Pinyin::MaxReadings + 1);
        }
    }
    const QList<int> usual(units.size(), 0);
    QList<QList<int>> choices {usual};
    if (product <= Pinyin::MaxReadings) {
        // Each polyphonic unit copies every choice made before it once for each of its readings
        // after the first: counts 2 and 3 grow the list from 1 to 2 to 6 choices.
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
    // Too many combinations: one polyphonic unit at a time is moved off its first reading, and the
    // list stops growing once it holds MaxReadings choices.
    for (const int at : std::as_const(many)) {
        for (int reading = 1; reading < units.at(at).readings.size(); ++reading) {
            if (choices.size() >= Pinyin::MaxReadings)
                return choices;
            QList<int> choice = usual;
            choice[at] = reading;
            choices.append(choice);
        }
    }
    return choices;
}

// Each choice gives two words, the first letters and the whole readings run together, each added
// once in order of appearance: readings "ab" and "cd" give "ac" and "abcd". Keys shorten every
// unit to its first letter, queries only Han units.
QStringList referenceWords(const QList<Unit> &units, bool query)
{
    QStringList words;
    for (const QList<int> &choice : referenceChoices(units)) {
        QString initials;
        QString full;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const QString &reading = units.at(i).readings.at(choice.at(i));
            initials += !query || units.at(i).han ? QString(reading.front()) : reading;
            full += reading;
        }
        for (const QString &word : {initials, full}) {
            if (!words.contains(word))
                words.append(word);
        }
    }
    return words;
}

QString referenceKey(const QString &name)
{
    const QList<Unit> units = referenceUnits(name);
    // A name with no units keys to an empty string; otherwise the words are joined by single
    // spaces.
    return units.isEmpty() ? QStringLiteral("") : referenceWords(units, false).join(u' ');
}

// Text with no ASCII letter after NFKC gives an empty Query, so Han characters, digits or symbols
// alone produce neither patterns nor runs.
Pinyin::Query referenceQuery(const QString &text)
{
    Pinyin::Query query;
    bool letters = false;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC))
        letters = letters || (c.unicode() < 0x80 && c.isLetter());
    if (!letters)
        return query;
    // Han runs are gathered while the units are built, and the patterns are the words in query
    // form.
    query.patterns = referenceWords(referenceUnits(text, &query.hanRuns), true);
    return query;
}

// Pieces names are made of: polyphonic and common characters, Latin in both cases and widths,
// digits, brackets of both widths, a rare character, compatibility forms and marks that fold.
const char *const Pieces[] = {
    "重",      "庆", "长", "行",     "乐", "厦",   "单", "曾", "华", "信", "科", "技", "有限公司", "（", "）", "(", ")",
    "A",       "b",  "Z",  "ＡＢＣ", "ｘ", "１２", "0",  "9",  " ",  "·",  "-",  "𠀋", "㐀",       "丽", "㈱", "İ", "é",
    "e\u0301", "K",  "ǖ",  "〇",     "々", "绿",   "吕", "参", "差", "和", "车", "堡", "⺮",       "😀",  "\t",
};

} // namespace

class TestPinyinKeys : public QObject
{
    Q_OBJECT

private slots:
    void everyCharacterAsIcuReadsIt_data();
    void everyCharacterAsIcuReadsIt();
    void namesKeyedAsBefore_data();
    void namesKeyedAsBefore();
    void keysFromManyThreadsAgree();
};

// The rows cover the Han blocks and the stretch below them; nothing below U+2E80 is expected to
// have a reading.
void TestPinyinKeys::everyCharacterAsIcuReadsIt_data()
{
    QTest::addColumn<uint>("from");
    QTest::addColumn<uint>("to");
    QTest::newRow("below the Han blocks") << 0x0u << 0x2E7Fu;
    QTest::newRow("radicals, CJK symbols, kana, extension A") << 0x2E80u << 0x4DFFu;
    QTest::newRow("unified ideographs") << 0x4E00u << 0x9FFFu;
    QTest::newRow("compatibility ideographs and full-width forms") << 0xF900u << 0xFFFFu;
    QTest::newRow("extension B, first part") << 0x20000u << 0x21FFFu;
    QTest::newRow("compatibility supplement") << 0x2F800u << 0x2FA1Fu;
}

void TestPinyinKeys::everyCharacterAsIcuReadsIt()
{
    QFETCH(uint, from);
    QFETCH(uint, to);
    for (uint c = from; c <= to; ++c) {
        // Surrogate code points are not characters of their own and are skipped.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto character = char32_t(c);
        const QStringList readings = Pinyin::readingsOf(character);
        const QString expected = character < 0x2E80 || !icuHan(character) ? QString() : icuReading(character);
        // A character passes when the first kept reading equals ICU's, or when ICU gives nothing
        // and nothing is kept.
        if (readings.value(0) != expected && !(expected.isEmpty() && readings.isEmpty()))
            QFAIL(qPrintable(QStringLiteral("U+%1 reads %2, ICU %3").arg(c, 0, 16).arg(readings.join(u'/'), expected)));
        const QString alone = QString::fromUcs4(&character, 1);
        // Each character alone must also key as the reference keys it, which checks the folding
        // and the reading lists together.
        if (Pinyin::keyOf(alone) != referenceKey(alone))
            QFAIL(qPrintable(QStringLiteral("U+%1 keyed %2, before %3")
                                 .arg(c, 0, 16)
                                 .arg(Pinyin::keyOf(alone), referenceKey(alone))));
    }
}

void TestPinyinKeys::namesKeyedAsBefore_data()
{
    QTest::addColumn<QString>("name");
    const char *const names[] = {
        "",
        "   ",
        "上海华信科技有限公司",
        "重庆长安汽车",
        "重庆长乐行单曾", // more ways to read it than are kept
        "长长长长长", // one character many times
        "ABC贸易公司",
        "abc",
        "北京123科技（中国）",
        "（空）",
        "华信(上海)有限公司",
        "ＡＢＣ华信１２３", // full width
        "厦门绿色食品",
        "Tom Lee",
        "İstanbul贸易", // folds to more than one character
        "Café 咖啡",
        "Cafe\u0301", // a mark that composes
        "㈱华信", // a compatibility form that unfolds
        "丽江", // a compatibility ideograph
        "𠀋𠀋公司", // outside the basic plane
        "〇一二",
        "😀笑脸",
        "上海\thx",
        "吕律旅绿女",
    };
    for (const char *name : names)
        QTest::newRow(name) << QString::fromUtf8(name);
    // Names made at random from the pieces above, the same every run.
    QRandomGenerator random(44);
    for (int n = 0; n < 400; ++n) {
        QString name;
        // From 1 to 12 pieces, each picked at random from Pieces.
        const int length = 1 + int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            name += QString::fromUtf8(Pieces[random.bounded(int(std::size(Pieces)))]);
        QTest::addRow("random %d", n) << name;
    }
}

void TestPinyinKeys::namesKeyedAsBefore()
{
    QFETCH(QString, name);
    QCOMPARE(Pinyin::keyOf(name), referenceKey(name));
    const Pinyin::Query query = Pinyin::queryOf(name);
    const Pinyin::Query expected = referenceQuery(name);
    QCOMPARE(query.patterns, expected.patterns);
    QCOMPARE(query.hanRuns, expected.hanRuns);
}

void TestPinyinKeys::keysFromManyThreadsAgree()
{
    // Characters of blocks no one has read yet, read by several threads at once.
    QString name;
    // Every 97th code point of 16384 from U+22000, 169 characters, all above the ranges checked in
    // everyCharacterAsIcuReadsIt.
    for (char32_t c = 0x22000; c < 0x22000 + 64 * 256; c += 97)
        name += QString::fromUcs4(&c, 1);
    QList<QString> keys(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 0; i < keys.size(); ++i)
        threads.emplace_back(QThread::create([&keys, &name, i] { keys[i] = Pinyin::keyOf(name); }));
    for (const auto &thread : threads)
        thread->start();
    // All threads are joined before keys is read.
    for (const auto &thread : threads)
        thread->wait();
    const QString expected = referenceKey(name);
    for (const QString &key : std::as_const(keys))
        QCOMPARE(key, expected);
}

QTEST_GUILESS_MAIN(TestPinyinKeys)
#include "tst_pinyinkeys.moc"
