#pragma once

#include "SheetSource.h"

#include <QByteArray>

// A comma-separated text file as one sheet, as Excel saves it: UTF-8 with or without a byte-order
// mark, UTF-16 (little or big end first) with its mark, whatever encoding was chosen, as Excel's
// "Unicode text" is, or GB18030 (the superset of GBK that Chinese Excel writes) when the bytes are
// not UTF-8; fields in double quotes may hold commas, doubled quotes and line breaks. A file whose
// first line holds tabs and no commas is read as tab-separated. Read in pieces, never whole.
class CsvSheetSource final : public SheetSource
{
public:
    static std::unique_ptr<CsvSheetSource> open(const QString &file, Encoding encoding, QString *error);

    QStringList sheetNames() const override { return {m_sheetName}; }
    bool readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress) override;
    Encoding encoding() const override { return m_encoding; }

    // The encoding of text that starts with `head`: UTF-16 or UTF-8 by their marks, UTF-8 when it
    // is valid UTF-8 (an incomplete character at the end of `head` is allowed), else GB18030.
    static Encoding detect(const QByteArray &head);

private:
    QString m_file;
    QString m_sheetName;
    Encoding m_encoding = Encoding::Utf8;
    QChar m_separator = u',';
};
