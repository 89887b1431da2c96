#pragma once

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;

// SQLite full-text tokenizer "chars": every character is a token (ASCII letters in lower case,
// ASCII white space left out). A phrase of characters then finds a text of any length anywhere in a
// column, one or two characters included, which the trigram tokenizer cannot. The index only
// proposes rows: LIKE still decides, so folding less than LIKE would be the only way to lose one.
namespace CharTokenizer {

inline constexpr char Name[] = "chars";

// Registered per connection, like a collation, with "pairs": every connection that writes the
// indexed columns or searches the index needs them.
bool registerOn(sqlite3 *connection, QString *error = nullptr);

// The phrase of an FTS5 query that finds `text` in `column`: "{column} : "...""; empty when the
// text has no character the index holds.
QString phrase(const QString &column, const QString &text);

// SQLite full-text tokenizer "pairs": each character with the one after it in its word (a run
// without ASCII white space) is a token, a word's last character a token alone. A single character
// says little about a row where every row holds the same few (the letters of pinyin keys, the
// digits of codes); the pairs a search holds do, and each pair is one token, so a table of pairs
// needs no positions (detail=none) and keeps a one-character prefix index for searches of one.
inline constexpr char PairsName[] = "pairs";

// SQLite full-text tokenizer "triples": as "pairs", and each run of three characters in a word too.
// Where the pairs are common across a table (the digits of codes), a search of three characters or
// more is proposed by its runs of three, which few rows hold beside the ones that contain it.
inline constexpr char TriplesName[] = "triples";

// How many of a sample of an index's texts hold each pair of characters (as "pairs" makes them).
struct PairCounts
{
    QHash<QString, int> texts;
    int sampled = 0;
    qint64 lastKey = 0; // the table's highest key when sampled
};
// Counts the pairs of one sampled text, and its runs of three with `triples`.
void countPairs(PairCounts &counts, const QString &text, bool triples = false);

// The FTS5 query that proposes the rows whose columns (indexed by pairs) contain `text`: every pair
// of characters in each of its words (every run of three in a longer word, with `triples`, for an
// index by "triples"), or for a word of one character each token that starts with it; empty when
// the text is white space only. With `rarity`, a long word is proposed by its rarest few pieces
// only: reading the lists of its common ones costs more than the rows they would rule out (LIKE
// decides anyway).
QString pairsQuery(const QString &text, const PairCounts *rarity = nullptr, bool triples = false);

// The sample of the index named, kept for the process; null when none was taken. The search text's
// pairs are chosen by it, so one from another database costs speed, never a row.
std::shared_ptr<const PairCounts> pairSample(const QString &index);
void keepPairSample(const QString &index, std::shared_ptr<const PairCounts> sample);

} // namespace CharTokenizer
