#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The logical column types of the database; SqlDialect turns them into each engine's DDL.
enum class ColumnType { Counter, Long, Text, Memo, Date, YesNo, Double, Currency, Blob };

struct ColumnDef
{
    ColumnDef(QString columnName, ColumnType columnType, int textSize = 0, bool caseless = false)
        : name(std::move(columnName))
        , type(columnType)
        , size(textSize)
        , decimals(columnType == ColumnType::Double || columnType == ColumnType::Currency ? 4 : 0)
        , ignoreCase(caseless)
    {
    }

    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // characters, for Text
    // Decimal places a number column keeps: four, as money is held in ten-thousandths and every
    // number box of the program takes four.
    int decimals = 0;
    bool ignoreCase = false; // compared without regard to letter case
    // The migration step that adds it to a table made before; 0: made with its table.
    int version = 0;

    ColumnDef addedIn(int step) const
    {
        ColumnDef added = *this;
        added.version = step;
        return added;
    }
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    int version = 1; // the migration step that creates it

    const ColumnDef *column(const QString &columnName) const;
    bool hasColumn(const QString &columnName) const { return column(columnName) != nullptr; }
};

struct IndexDef
{
    // How the index orders its text columns, so that it serves the statements written for it.
    enum class Order {
        AsStored,
        Chinese, // the lists' sort order (SqlDialect::orderByText)
        CaselessPrefix, // SqlDialect::startsWithIgnoreCase
    };

    IndexDef(QString indexName, QString tableName, QStringList columnNames, bool isUnique = false,
             QString condition = {})
        : name(std::move(indexName))
        , table(std::move(tableName))
        , columns(std::move(columnNames))
        , unique(isUnique)
        , where(std::move(condition))
    {
    }

    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    QString where; // partial index condition, fixed text
    Order order = Order::AsStored;
    int version = 1; // the migration step that creates it
};

// A search index over text columns of a table for contains-searches (SqlDialect::containsIgnoreCase):
// on SQLite by characters, on PostgreSQL by trigrams.
struct TextSearchDef
{
    QString name;
    QString table;
    QString key; // the table's counter column
    QStringList columns;
    int version = 3; // the migration step that creates it
    // On SQLite: by characters, or by pairs of characters (CharTokenizer::PairsName) where every
    // row holds nearly every character (letters of pinyin keys), or by pairs and runs of three
    // (CharTokenizer::TriplesName) where most rows hold most pairs too (digits of codes).
    enum class Tokens { Characters, CharacterPairs, CharacterTriples };
    bool byPieces() const { return tokens != Tokens::Characters; }
    Tokens tokens = Tokens::Characters;
};

// The tables of the database and their indexes, as data. Every DDL statement is generated from it.
namespace Schema {

// The step that indexes the goods for the picker's search and order.
inline constexpr int GoodsSearchStep = 18;
// The step that indexes the contacts' pinyin for the client list's 主联系人 search.
inline constexpr int ContactPinyinStep = 20;
// The step that indexes the clients' letter pairs on PostgreSQL.
inline constexpr int LetterPairsStep = 21;
// The step that indexes the goods by runs of three characters too, on SQLite.
inline constexpr int GoodsTriplesStep = 22;
// The step that indexes the goods' characters and pairs of them on PostgreSQL.
inline constexpr int GoodsTextPairsStep = 23;

const QList<TableDef> &tables();
const QList<IndexDef> &indexes();
const QList<TextSearchDef> &textSearches();
// The search index that covers a column, or nothing.
const TextSearchDef *textSearchOf(const QString &table, const QString &column);
// Case-insensitive, as the program's statements spell names freely.
const TableDef *table(const QString &name);

// PostgreSQL: the function that gives the pairs of neighbouring ASCII letters and digits in a name
// and its pinyin, folded to lower case, each once; a GIN index over it finds the rows whose name or
// pinyin contains two letters, where a trigram index cannot.
inline constexpr char LetterPairsFunction[] = "varnel_letter_pairs";
// The expression indexed for the name and pinyin columns of `table`; empty where none is.
QString letterPairsOf(const QString &table, const QString &column, const QString &pinyinColumn);
// The statements that make the function and the indexes, harmless where they are made.
QStringList letterPairsStatements();

// PostgreSQL: the function that gives each character and each pair of neighbouring characters in
// the words (runs without white space) of the goods' code, name and pinyin, folded to lower case as
// ILIKE folds, each once; a GIN index over it finds the goods a search of one or two characters
// finds, where a trigram index cannot.
inline constexpr char TextPairsFunction[] = "varnel_text_pairs";
// The expression indexed for `table` searched in `column`, its pinyin and `alsoIn`; empty where
// none is.
QString textPairsOf(const QString &table, const QString &column, const QString &pinyinColumn,
                    const QStringList &alsoIn);
// The statements that make that function and the goods' index, harmless where they are made.
QStringList textPairsStatements();

// The row with the fields that are columns of `tableName` named as the schema spells them
// (PostgreSQL reports names in lower case); other fields keep their names.
QVariantMap spelledAsSchema(const QString &tableName, const QVariantMap &row);

// Size of a text column, so editors can limit input; 0 for columns without a limit.
int textSize(const QString &tableName, const QString &columnName);

// `value` rounded to the column's decimals as amounts are, ties to even, taken as the decimal it
// shows (0.00015 is a tie, not the binary fraction beside it); values of other columns as they are.
// Both engines then hold the same number: numeric(19,4) would round on PostgreSQL what SQLite
// keeps whole.
double roundedToColumn(const ColumnDef &column, double value);

} // namespace Schema
