#include "CharTokenizer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>

namespace CharTokenizer {

namespace {

// The tokenizer keeps no state: one instance serves every table.
int create(void *, const char **, int, Fts5Tokenizer **tokenizer)
{
    static int instance = 0;
    *tokenizer = reinterpret_cast<Fts5Tokenizer *>(&instance);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer *) { }

int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1; // a stray byte stands for itself
}

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int tokenize(Fts5Tokenizer *, void *context, int, const char *text, int size,
             int (*token)(void *, int, const char *, int, int, int))
{
    int at = 0;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = std::min(sequenceLength(lead), size - at);
        if (!isAsciiSpace(lead)) {
            // LIKE folds ASCII letters only; so does the index.
            char lower = char(lead);
            const char *piece = text + at;
            if (lead >= 'A' && lead <= 'Z') {
                lower = char(lead - 'A' + 'a');
                piece = &lower;
            }
            if (const int rc = token(context, 0, piece, length, at, at + length); rc != SQLITE_OK)
                return rc;
        }
        at += length;
    }
    return SQLITE_OK;
}

char lowerByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
}

// The ASCII tokens of one text already given: a row needs each token once, as the index keeps no
// positions, and the keys of names read in several ways repeat most of their pairs.
class AsciiTokensGiven
{
public:
    // False when the token was given already; tokens that are not one or two ASCII bytes are
    // always new.
    bool isNew(const char *piece, int length)
    {
        unsigned at = 0;
        if (length == 1 && static_cast<unsigned char>(piece[0]) < 0x80)
            at = 0x4000u | static_cast<unsigned char>(piece[0]);
        else if (length == 2 && static_cast<unsigned char>(piece[0]) < 0x80
                 && static_cast<unsigned char>(piece[1]) < 0x80)
            at = (unsigned(static_cast<unsigned char>(piece[0])) << 7) | static_cast<unsigned char>(piece[1]);
        else
            return true;
        quint64 &word = m_bits[at >> 6];
        const quint64 bit = quint64(1) << (at & 63);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

private:
    std::array<quint64, (0x4000 + 0x80) / 64> m_bits {};
};

// A document's word (a run without white space) gives each pair of neighbouring characters and
// its last character alone, so every character starts a token; with `Triples`, each run of three
// neighbouring characters too. A query's word (as pairsQuery writes it: one pair or triple, or one
// character looked for as a prefix) is one token. A document gives each pair and character once.
template<bool Triples>
int tokenizePieces(Fts5Tokenizer *, void *context, int flags, const char *text, int size,
                   int (*token)(void *, int, const char *, int, int, int))
{
    const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    AsciiTokensGiven given;
    char piece[16];
    const auto give = [&](int from, int to) {
        for (int b = from; b < to; ++b)
            piece[b - from] = lowerByte(static_cast<unsigned char>(text[b]));
        if (!query && !given.isNew(piece, to - from))
            return SQLITE_OK;
        return token(context, 0, piece, to - from, from, to);
    };
    int at = 0;
    while (at < size) {
        if (isAsciiSpace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        // Each character of the word with the one before it (and the two before it), then the last
        // alone.
        int beforePrevious = -1;
        int previous = -1;
        int characters = 0;
        int end = at;
        while (end < size && !isAsciiSpace(static_cast<unsigned char>(text[end]))) {
            const int next = end + std::min(sequenceLength(static_cast<unsigned char>(text[end])), size - end);
            ++characters;
            if (Triples && query) {
                // One piece a query wrote: given whole below when it is one.
            } else {
                if (previous >= 0) {
                    if (const int rc = give(previous, next); rc != SQLITE_OK)
                        return rc;
                }
                if (Triples && beforePrevious >= 0) {
                    if (const int rc = give(beforePrevious, next); rc != SQLITE_OK)
                        return rc;
                }
            }
            beforePrevious = previous;
            previous = end;
            end = next;
        }
        if (Triples && query) {
            if (const int rc = characters <= 3 && end - at <= int(sizeof piece) ? give(at, end) : SQLITE_OK;
                rc != SQLITE_OK)
                return rc;
        } else if (!query || characters == 1) {
            if (const int rc = give(previous, end); rc != SQLITE_OK)
                return rc;
        }
        at = end;
    }
    return SQLITE_OK;
}

fts5_api *ftsOf(sqlite3 *connection)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool registerOn(sqlite3 *connection, QString *error)
{
    fts5_api *api = ftsOf(connection);
    if (!api) {
        if (error)
            *error = QStringLiteral("SQLite has no FTS5 for the character tokenizer");
        return false;
    }
    static fts5_tokenizer methods {create, destroy, tokenize};
    static fts5_tokenizer pairs {create, destroy, tokenizePieces<false>};
    static fts5_tokenizer triples {create, destroy, tokenizePieces<true>};
    if (api->xCreateTokenizer(api, Name, nullptr, &methods, nullptr) != SQLITE_OK
        || api->xCreateTokenizer(api, PairsName, nullptr, &pairs, nullptr) != SQLITE_OK
        || api->xCreateTokenizer(api, TriplesName, nullptr, &triples, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

QString phrase(const QString &column, const QString &text)
{
    bool any = false;
    for (const QChar c : text)
        any = any || !(c.unicode() < 0x80 && isAsciiSpace(static_cast<unsigned char>(c.unicode())));
    if (!any)
        return {};
    // Inside an FTS5 string only the double quote is special.
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("{%1} : \"%2\"").arg(column, quoted);
}

namespace {

// LIKE folds ASCII letters only; so does the index.
QString foldedAscii(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text)
        folded += c.unicode() < 0x80 ? QChar(lowerByte(static_cast<unsigned char>(c.unicode()))) : c;
    return folded;
}

// The words of a text (runs without ASCII white space), as code points.
QList<QList<char32_t>> wordsOf(const QString &text)
{
    QList<QList<char32_t>> words;
    QList<char32_t> word;
    for (const uint c : text.toUcs4()) {
        if (c < 0x80 && isAsciiSpace(static_cast<unsigned char>(c))) {
            if (!word.isEmpty())
                words.append(std::exchange(word, {}));
        } else {
            word.append(char32_t(c));
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

QString pieceAt(const QList<char32_t> &word, qsizetype at, qsizetype length)
{
    return QString::fromUcs4(word.constData() + at, length);
}

// A long word is proposed by its rarest pairs until they leave about this share of the texts, and
// by no more than this many: at a million rows a list of a common pair costs milliseconds to read,
// and a few rare pairs already leave few rows for LIKE to decide.
constexpr double EnoughShare = 0.005;
constexpr int MostPairs = 3;

QMutex samplesLock;
QHash<QString, std::shared_ptr<const PairCounts>> &samples()
{
    static QHash<QString, std::shared_ptr<const PairCounts>> kept;
    return kept;
}

} // namespace

void countPairs(PairCounts &counts, const QString &text, bool triples)
{
    QSet<QString> seen;
    for (const QList<char32_t> &word : wordsOf(foldedAscii(text))) {
        for (qsizetype i = 0; i + 1 < word.size(); ++i) {
            seen.insert(pieceAt(word, i, 2));
            if (triples && i + 2 < word.size())
                seen.insert(pieceAt(word, i, 3));
        }
    }
    for (const QString &pair : std::as_const(seen))
        ++counts.texts[pair];
    ++counts.sampled;
}

QString pairsQuery(const QString &text, const PairCounts *rarity, bool triples)
{
    const auto quoted = [](QString piece) {
        // Inside an FTS5 string only the double quote is special.
        return QStringLiteral("\"%1\"").arg(piece.replace(u'"', QStringLiteral("\"\"")));
    };
    QStringList tokens;
    for (const QList<char32_t> &word : wordsOf(foldedAscii(text))) {
        if (word.size() == 1) {
            tokens.append(quoted(QString::fromUcs4(word.constData(), 1)) + QStringLiteral(" *"));
            continue;
        }
        // Runs of three where the index holds them and the word has one: fewer rows hold each.
        const qsizetype length = triples && word.size() >= 3 ? 3 : 2;
        QStringList pairs;
        for (qsizetype i = 0; i + length <= word.size(); ++i) {
            if (const QString pair = pieceAt(word, i, length); !pairs.contains(pair))
                pairs.append(pair);
        }
        if (rarity && rarity->sampled > 0 && pairs.size() > 1) {
            const auto shareOf = [rarity](const QString &pair) {
                // A pair the sample lacks is rare, not absent.
                return (rarity->texts.value(pair) + 0.5) / (rarity->sampled + 1.0);
            };
            std::stable_sort(pairs.begin(), pairs.end(),
                             [&](const QString &a, const QString &b) { return shareOf(a) < shareOf(b); });
            double left = 1;
            qsizetype taken = 0;
            while (taken < pairs.size() && taken < MostPairs && left > EnoughShare)
                left *= shareOf(pairs.at(taken++));
            pairs.resize(taken);
        }
        for (const QString &pair : std::as_const(pairs)) {
            if (const QString token = quoted(pair); !tokens.contains(token))
                tokens.append(token);
        }
    }
    return tokens.join(QStringLiteral(" AND "));
}

std::shared_ptr<const PairCounts> pairSample(const QString &index)
{
    QMutexLocker locker(&samplesLock);
    return samples().value(index);
}

void keepPairSample(const QString &index, std::shared_ptr<const PairCounts> sample)
{
    QMutexLocker locker(&samplesLock);
    samples().insert(index, std::move(sample));
}

} // namespace CharTokenizer
