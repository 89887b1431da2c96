#include "CharTokenizer.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>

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

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lowerByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
}

// A document's word gives each of its pairs and its last letter alone, so a letter always starts a
// token. A query's word (as pairsQuery writes it: one pair, or one letter looked for as a prefix)
// gives its pairs only, or the letter.
int tokenizePairs(Fts5Tokenizer *, void *context, int flags, const char *text, int size,
                  int (*token)(void *, int, const char *, int, int, int))
{
    const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    int at = 0;
    while (at < size) {
        if (!isWordByte(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        int end = at;
        while (end < size && isWordByte(static_cast<unsigned char>(text[end])))
            ++end;
        for (int i = at; i + 1 < end; ++i) {
            const char pair[2]
                = {lowerByte(static_cast<unsigned char>(text[i])), lowerByte(static_cast<unsigned char>(text[i + 1]))};
            if (const int rc = token(context, 0, pair, 2, i, i + 2); rc != SQLITE_OK)
                return rc;
        }
        if (!query || end - at == 1) {
            const char last = lowerByte(static_cast<unsigned char>(text[end - 1]));
            if (const int rc = token(context, 0, &last, 1, end - 1, end); rc != SQLITE_OK)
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
    static fts5_tokenizer pairs {create, destroy, tokenizePairs};
    if (api->xCreateTokenizer(api, Name, nullptr, &methods, nullptr) != SQLITE_OK
        || api->xCreateTokenizer(api, PairsName, nullptr, &pairs, nullptr) != SQLITE_OK) {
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

QString pairsQuery(const QString &pattern)
{
    QString letters;
    for (const QChar c : pattern) {
        if (c.unicode() < 0x80 && isWordByte(static_cast<unsigned char>(c.unicode())))
            letters += c.toLower();
    }
    if (letters.size() == 1)
        return QStringLiteral("\"%1\" *").arg(letters);
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < letters.size(); ++i) {
        const QString pair = QStringLiteral("\"%1\"").arg(letters.mid(i, 2));
        if (!pairs.contains(pair))
            pairs.append(pair);
    }
    return pairs.join(QStringLiteral(" AND "));
}

} // namespace CharTokenizer
