// libFuzzer entry for XlsxReader; built and run by `make fuzz` (scripts/fuzz.sh).
//
// An input is either a whole .xlsx file (it starts with "PK") or the XML parts of a one-sheet
// workbook separated by PartSeparator, which the harness stores uncompressed in a fresh archive:
// mutations of a real archive mostly break its checksums and never reach the XML.

#include "maintenance/XlsxReader.h"

#include <QByteArray>
#include <QList>

#include <zip.h>

#include <cstdint>

namespace {

// The i-th piece of an input is stored under the i-th name, so pieces come in this order.
const char *const PartNames[] = {
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml",
    "xl/sharedStrings.xml",
    "xl/styles.xml",
    "_rels/.rels",
};
constexpr QByteArrayView PartSeparator = "\n--part--\n";

QByteArray storedArchive(const QByteArray &input)
{
    // The input is cut at each separator into at most as many pieces as there are part names. Text
    // after the last allowed separator is dropped, and an input without a separator becomes the
    // workbook part alone.
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    while (parts.size() < qsizetype(std::size(PartNames))) {
        const qsizetype end = input.indexOf(PartSeparator, start);
        parts.append(QByteArrayView(input).sliced(start, (end < 0 ? input.size() : end) - start));
        if (end < 0)
            break;
        start = end + PartSeparator.size();
    }

    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an in-memory buffer; on failure the archive has not taken the
    // buffer, so it is freed here.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = buffer ? zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    // The extra reference keeps the buffer alive after zip_close, so the finished bytes can be
    // read back from it.
    zip_source_keep(buffer);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // An empty piece adds no entry, so two adjacent separators leave that part out of the
        // archive.
        if (parts.at(i).isEmpty())
            continue;
        zip_source_t *part = zip_source_buffer(archive, parts.at(i).data(), zip_uint64_t(parts.at(i).size()), 0);
        const zip_int64_t index = part ? zip_file_add(archive, PartNames[i], part, 0) : -1;
        if (index < 0)
            zip_source_free(part);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray bytes;
    // zip_close writes the archive into the buffer; if it fails, the bytes stay empty.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        char chunk[65536];
        zip_int64_t read = 0;
        while ((read = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(read));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    XlsxReader reader;
    QString error;
    // Input starting with "PK" is taken as a whole archive; any other input is wrapped first.
    if (!reader.openData(input.startsWith("PK") ? input : storedArchive(input), &error))
        return 0;
    for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet) {
        // Each sheet is read twice, once with the full column limit and once cut to 3 columns; a
        // failed read stops that sheet.
        for (const int columnLimit : {XlsxReader::MaxColumns, 3}) {
            const auto rows = reader.readSheet(sheet, &error, columnLimit);
            if (!rows)
                break;
            for (const XlsxRow &row : *rows) {
                for (const XlsxCell &cell : row.cells) {
                    // Only cells whose style's number format counts as a date go through the date
                    // conversion.
                    const QString format = reader.numberFormatOfStyle(cell.style);
                    if (XlsxReader::isDateFormat(format))
                        reader.dateTime(cell.value.toDouble());
                }
            }
        }
    }
    return 0;
}
