/*
 * Reads the earlier program's Jet 4 Access file through libmdb, taking each value from the row's
 * own bytes. open checks the file's header before libmdb sees it, then indexes the user tables by
 * lower-case name. columns, storedRowCount and readRows each read the table's definition again
 * into a TableHandle that frees it on return. readRows lets libmdb find and split each row, copies
 * the page holding it, and decodes every field by its kind. Memo and OLE values are followed
 * through Private::longValue, and what cannot be decoded goes to the handler as a BadValue beside
 * a null.
 */
#include "LegacyDatabase.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mdbtools.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int HeaderSize = 0x18;
constexpr quint32 InlineValue = 0x80000000U;
constexpr quint32 SinglePageValue = 0x40000000U;
constexpr int OffsetMask = 0x1fff;

// The four bytes read as a little-endian unsigned number, whatever the host's byte order.
quint32 le32(const unsigned char *bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

// What the first page says the file is; empty when it is a Jet 4 database.
QString formatRefusal(const QString &file)
{
    QFile in(file);
    if (!in.exists())
        return QStringLiteral("找不到文件 %1。").arg(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 %1：%2").arg(file, in.errorString());
    const QByteArray head = in.read(HeaderSize);
    // Both tests need a full header whose first byte is zero; the fifteen bytes from offset 4 tell
    // a Jet file from an ACE file.
    const bool jet = head.size() == HeaderSize && head.at(0) == 0 && head.mid(4, 15) == "Standard Jet DB";
    const bool ace = head.size() == HeaderSize && head.at(0) == 0 && head.mid(4, 15) == "Standard ACE DB";
    if (!jet && !ace)
        return QStringLiteral("%1 不是 Access 数据库文件，请选择旧版程序 data 目录中的 client.mdb。").arg(file);
    // The version word is compared only with libmdb's MDB_VER constants.
    const quint32 version = le32(reinterpret_cast<const unsigned char *>(head.constData()) + 0x14);
    if (version == MDB_VER_JET3)
        return QStringLiteral("%1 是 Access 97（Jet 3）格式的数据库，本程序只能读取旧版程序使用的 Access 2000（Jet 4）"
                              "格式。请先用 Access 把它转换为 2000 格式再导入。")
            .arg(file);
    // An ACE header or any version other than Jet 4 gets the ACCDB message, unknown version
    // numbers included.
    if (version != MDB_VER_JET4 || ace)
        return QStringLiteral("%1 是 Access 2007 以后的 ACCDB 格式数据库，不是旧版程序的 client.mdb，不能导入。")
            .arg(file);
    return {};
}

// Jet 4 text: UTF-16LE, or, after FF FE, runs of one byte a character switched by zero bytes.
QString decodeText(const unsigned char *bytes, int size)
{
    // After FF FE the text starts in one-byte mode and each zero byte switches between one and two
    // bytes a character: FF FE 41 42 00 followed by two bytes gives "A", "B" and then one UTF-16
    // character.
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        QString text;
        text.reserve(size);
        bool compressed = true;
        int at = 2;
        while (at < size) {
            if (bytes[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                text.append(QChar(bytes[at]));
                ++at;
            } else if (at + 1 < size) {
                text.append(QChar(char16_t(bytes[at] | bytes[at + 1] << 8)));
                at += 2;
            } else {
                // A lone trailing byte in two-byte mode cannot make a character and ends the text.
                break;
            }
        }
        return text;
    }
    // Without the marker the bytes are UTF-16; an odd last byte is dropped by size / 2.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes), size / 2);
}

} // namespace

struct LegacyDatabase::Private
{
    MdbHandle *mdb = nullptr;
    // Lower-case keys let entry() find a table however the caller spells it; names keeps the
    // file's spelling, and of two names differing only in case the hash keeps the later one.
    QHash<QString, MdbCatalogEntry *> tables; // by lower-case name
    QStringList names;

    ~Private()
    {
        if (mdb)
            mdb_close(mdb);
    }

    MdbCatalogEntry *entry(const QString &table) const { return tables.value(table.toLower()); }

    // The bytes of a memo or OLE value from its 12-byte header; false when its pages are not there.
    bool longValue(const unsigned char *header, int size, QByteArray *out) const
    {
        if (size < MDB_MEMO_OVERHEAD)
            return false;
        const quint32 word = le32(header);
        // The low 30 bits are the length; the two bits above it say where the value is kept.
        const quint32 length = word & 0x3fffffffU;
        out->clear();
        if (word & InlineValue) {
            // An inline value follows the header within the field itself and must fit in the bytes
            // the field has after it.
            if (int(length) > size - MDB_MEMO_OVERHEAD)
                return false;
            out->append(reinterpret_cast<const char *>(header + MDB_MEMO_OVERHEAD), int(length));
            return true;
        }
        // Otherwise the next four bytes name the page and row where the value, or its first piece,
        // lies.
        int pageRow = int(le32(header + 4));
        if (word & SinglePageValue) {
            void *buffer = nullptr;
            int start = 0;
            size_t rowSize = 0;
            // A single-page value is one row that must hold at least the full length.
            if (mdb_find_pg_row(mdb, pageRow, &buffer, &start, &rowSize) != 0 || rowSize < length)
                return false;
            out->append(static_cast<const char *>(buffer) + start, int(length));
            return true;
        }
        // A chain of rows on long-value pages, each beginning with the next one's place.
        out->reserve(int(length));
        // Follows the chain until a zero link or until enough bytes are gathered; the cap on hops
        // stops a chain that loops back on itself.
        for (int hops = 0; pageRow != 0 && quint32(out->size()) < length; ++hops) {
            void *buffer = nullptr;
            int start = 0;
            size_t rowSize = 0;
            if (hops > 1000000 || mdb_find_pg_row(mdb, pageRow, &buffer, &start, &rowSize) != 0 || rowSize < 4)
                return false;
            const auto *row = static_cast<const unsigned char *>(buffer) + start;
            pageRow = int(le32(row));
            // Each row's first four bytes are the link to the next piece; the rest is value.
            out->append(reinterpret_cast<const char *>(row + 4), int(rowSize - 4));
        }
        // A chain that ends early fails; bytes beyond the stated length are cut off.
        if (quint32(out->size()) < length)
            return false;
        out->truncate(int(length));
        return true;
    }
};

LegacyDatabase::LegacyDatabase(std::unique_ptr<Private> data)
    : d(std::move(data))
{
}

LegacyDatabase::~LegacyDatabase() = default;

std::unique_ptr<LegacyDatabase> LegacyDatabase::open(const QString &file, QString *error)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // The format check comes before mdb_open so that a wrong file gets a message saying what it is
    // rather than the damaged-file message.
    if (QString refusal = formatRefusal(path); !refusal.isEmpty()) {
        *error = refusal;
        return nullptr;
    }
    auto d = std::make_unique<Private>();
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    const QString damaged
        = QStringLiteral("%1 已损坏，读不出它的表目录。请先在 Access 中“压缩和修复数据库”后再导入。").arg(path);
    // A failed open or an unreadable catalog returns nothing; d going out of scope closes any
    // handle that was opened.
    if (!d->mdb || !mdb_read_catalog(d->mdb, MDB_TABLE)) {
        *error = damaged;
        return nullptr;
    }
    for (unsigned int i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        // Only user tables are kept; system tables of the catalog are skipped.
        if (!mdb_is_user_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        d->tables.insert(name.toLower(), entry);
        d->names.append(name);
    }
    // The constructor is private, so make_unique cannot reach it and the object is made with new
    // here.
    return std::unique_ptr<LegacyDatabase>(new LegacyDatabase(std::move(d)));
}

QStringList LegacyDatabase::tables() const
{
    return d->names;
}

namespace {

// Frees the table definition on every return path of the functions that read one.
struct TableHandle
{
    MdbTableDef *table = nullptr;
    ~TableHandle()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

LegacyDatabase::ColumnKind kindOf(int type)
{
    using Kind = LegacyDatabase::ColumnKind;
    switch (type) {
    // Byte, integer and long integer all widen to Long, and float and double both become Double.
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return Kind::Long;
    case MDB_TEXT:
        return Kind::Text;
    case MDB_MEMO:
        return Kind::Memo;
    case MDB_DATETIME:
        return Kind::Date;
    case MDB_BOOL:
        return Kind::YesNo;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return Kind::Double;
    case MDB_MONEY:
        return Kind::Currency;
    case MDB_OLE:
    case MDB_BINARY:
        return Kind::Blob;
    default:
        return Kind::Other;
    }
}

bool readDefinition(MdbCatalogEntry *entry, TableHandle *handle)
{
    if (!entry)
        return false;
    handle->table = mdb_read_table(entry);
    return handle->table && mdb_read_columns(handle->table);
}

// Days since 1899-12-30 as Access keeps them; before that day the fraction still counts forward.
QVariant dateOf(double days, QString *reason)
{
    // Values that are not finite or fall outside the accepted range become null with a reason
    // instead of reaching addDays.
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0) {
        *reason = QStringLiteral("日期值 %1 超出范围").arg(days);
        return {};
    }
    // trunc moves toward zero, so -1.5 gives day -1, the day before the base day, keeping the
    // forward-counting fraction out of the day.
    return QDate(1899, 12, 30).addDays(qint64(std::trunc(days)));
}

QString currencyText(qint64 units)
{
    const bool negative = units < 0;
    // The magnitude is taken in unsigned arithmetic so that the smallest qint64 negates without
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    // Units are ten-thousandths: 50000 prints 5.0000 and -12345 prints -1.2345.
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

} // namespace

QList<LegacyDatabase::Column> LegacyDatabase::columns(const QString &table, QString *error) const
{
    TableHandle handle;
    if (!readDefinition(d->entry(table), &handle)) {
        *error = QStringLiteral("表 %1 的定义读不出来，文件已损坏。").arg(table);
        return {};
    }
    QList<Column> list;
    for (unsigned int i = 0; i < handle.table->num_cols; ++i) {
        const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(handle.table->columns, i));
        list.append({QString::fromUtf8(column->name), kindOf(column->col_type)});
    }
    return list;
}

qint64 LegacyDatabase::storedRowCount(const QString &table) const
{
    TableHandle handle;
    if (!readDefinition(d->entry(table), &handle))
        return -1;
    // -1 when the definition cannot be read; otherwise the count the definition stores, not a
    // count of rows read.
    return handle.table->num_rows;
}

bool LegacyDatabase::readRows(const QString &table, const RowHandler &each, qint64 *rowsRead, QString *error) const
{
    *rowsRead = 0;
    TableHandle handle;
    if (!readDefinition(d->entry(table), &handle)) {
        *error = QStringLiteral("表 %1 的定义读不出来，文件已损坏。").arg(table);
        return false;
    }
    MdbTableDef *definition = handle.table;
    MdbHandle *mdb = d->mdb;
    const int columnCount = int(definition->num_cols);
    QList<ColumnKind> kinds;
    for (int i = 0; i < columnCount; ++i)
        kinds.append(kindOf(static_cast<MdbColumn *>(g_ptr_array_index(definition->columns, i))->col_type));
    // At least one field, so fields.data() points at storage even for a table with no columns.
    std::vector<MdbField> fields(std::max(columnCount, 1));
    mdb_rewind_table(definition);
    QVariantList row;
    QList<BadValue> bad;
    QByteArray bytes;
    while (mdb_fetch_row(definition)) {
        int start = 0;
        size_t size = 0;
        // mdb_fetch_row has already moved cur_row past the row it fetched, hence the minus one.
        if (mdb_find_row(mdb, int(definition->cur_row) - 1, &start, &size) != 0) {
            *error = QStringLiteral("表 %1 第 %2 行的位置读不出来，文件已损坏。").arg(table).arg(*rowsRead + 1);
            return false;
        }
        // The mask keeps only the offset bits of the row's start and drops the flag bits above
        // them.
        start &= OffsetMask;
        const int cracked = mdb_crack_row(definition, start, size, fields.data());
        if (cracked < 0) {
            *error = QStringLiteral("表 %1 第 %2 行读不出来，文件已损坏。").arg(table).arg(*rowsRead + 1);
            return false;
        }
        // The row's bytes, copied: reading a long value pages through the file.
        const QByteArray page(reinterpret_cast<const char *>(mdb->pg_buf), int(mdb->fmt->pg_size));
        const auto *base = reinterpret_cast<const unsigned char *>(page.constData());
        // A fresh row of nulls each time, so a column without a decoded value stays null.
        row = QVariantList(columnCount);
        bad.clear();
        for (int i = 0; i < columnCount; ++i) {
            const MdbField &field = fields[size_t(i)];
            // Fields come in the order libmdb splits them; colnum maps each back to its column,
            // and one out of range is skipped.
            const int column = field.colnum;
            if (column < 0 || column >= columnCount)
                continue;
            const ColumnKind kind = kinds.at(column);
            // A yes/no value lives in the null flag itself, so it is read before the null test:
            // not null means true.
            if (kind == ColumnKind::YesNo) {
                row[column] = !field.is_null;
                continue;
            }
            if (field.is_null)
                continue;
            // Values whose position lies outside the copied page are reported rather than read.
            if (field.start < 0 || field.siz < 0 || field.start + field.siz > page.size()) {
                bad.append({column, QStringLiteral("值的位置超出数据页")});
                continue;
            }
            const unsigned char *value = base + field.start;
            QString reason;
            switch (kind) {
            case ColumnKind::Long:
                // One byte is unsigned, two bytes a signed 16-bit number, four or more a signed
                // 32-bit number.
                if (field.siz == 1)
                    row[column] = qint64(value[0]);
                else if (field.siz == 2)
                    row[column] = qint64(qint16(value[0] | value[1] << 8));
                else if (field.siz >= 4)
                    row[column] = qint64(qint32(le32(value)));
                break;
            case ColumnKind::Text:
                row[column] = decodeText(value, field.siz);
                break;
            case ColumnKind::Double:
                if (field.siz == 8) {
                    double number = 0;
                    std::memcpy(&number, value, 8);
                    row[column] = number;
                } else if (field.siz == 4) {
                    float number = 0;
                    std::memcpy(&number, value, 4);
                    row[column] = double(number);
                }
                // An infinite or NaN number becomes a null with a reason.
                if (!std::isfinite(row[column].toDouble())) {
                    row[column] = QVariant();
                    reason = QStringLiteral("不是有限的数值");
                }
                break;
            case ColumnKind::Currency: {
                qint64 units = 0;
                // Currency is an eight-byte integer of ten-thousandths, turned into exact decimal
                // text.
                std::memcpy(&units, value, 8);
                row[column] = currencyText(units);
                break;
            }
            case ColumnKind::Date: {
                double days = 0;
                std::memcpy(&days, value, 8);
                row[column] = dateOf(days, &reason);
                break;
            }
            case ColumnKind::Memo:
            case ColumnKind::Blob:
                // When the long value's pages cannot be read, the column stays null and carries
                // the reason.
                if (!d->longValue(value, field.siz, &bytes)) {
                    reason = QStringLiteral("长数据所在的页读不出来");
                    break;
                }
                if (kind == ColumnKind::Memo)
                    row[column]
                        = decodeText(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
                else
                    row[column] = bytes;
                break;
            case ColumnKind::YesNo:
            case ColumnKind::Other:
                reason = QStringLiteral("不认识的列类型");
                break;
            }
            if (!reason.isEmpty())
                bad.append({column, reason});
        }
        // Counted before the handler runs, so rowsRead includes a row whose handler stops the
        // reading.
        ++*rowsRead;
        // A false from the handler ends the reading with false and leaves error untouched.
        if (!each(row, bad))
            return false;
    }
    return true;
}
