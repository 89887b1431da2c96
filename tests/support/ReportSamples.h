#pragma once

#include "reports/ReportCatalogue.h"
#include "reports/ShowTemplate.h"

// Rows for every alias a catalogue template is handed, with the columns of the real statements
// (the schema's tables, and the names the list statements give joined columns) and a few rows of
// plausible values: the shipped templates are rendered with them in tests and screenshots.
namespace ReportSamples {

inline const QString ClientName = QStringLiteral("华东精密机械有限公司");
inline const QString CompanyName = QStringLiteral("瓦内尔商贸有限公司");

// Datasets, memos and variables as the template's window would set them.
TemplateInputs inputs(const ReportEntry &entry);

} // namespace ReportSamples
