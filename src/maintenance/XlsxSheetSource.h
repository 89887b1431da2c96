#pragma once

#include "SheetSource.h"
#include "XlsxReader.h"

// An .xlsx workbook through XlsxReader, numbers shown under their cells' number formats.
class XlsxSheetSource final : public SheetSource
{
public:
    static std::unique_ptr<XlsxSheetSource> open(const QString &file, QString *error);

    QStringList sheetNames() const override { return m_reader.sheetNames(); }
    bool readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress) override;

    // The text a sheet shows for a cell of `reader`.
    static QString cellText(const XlsxReader &reader, const XlsxCell &cell);

private:
    XlsxReader m_reader;
};
