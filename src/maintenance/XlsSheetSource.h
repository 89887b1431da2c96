#pragma once

#include "SheetSource.h"

// An Excel 97-2003 workbook (.xls) through FreeXL. FreeXL recognises date formats itself and
// gives dates as text; it does not evaluate or keep formula results, so formula cells arrive empty
// (notes() says so).
class XlsSheetSource final : public SheetSource
{
public:
    ~XlsSheetSource() override;

    static std::unique_ptr<XlsSheetSource> open(const QString &file, QString *error);

    QStringList sheetNames() const override { return m_sheetNames; }
    bool readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress) override;
    QStringList notes() const override;

private:
    const void *m_handle = nullptr;
    QStringList m_sheetNames;
};
