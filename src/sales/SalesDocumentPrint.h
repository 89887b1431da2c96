#pragma once

#include "reports/ShowTemplate.h"

#include <QString>

class AppContext;
class QWidget;
class RowBuffer;
struct SalesHeader;

// The three printed forms of a sales document and what they are given: frxDM the document's
// header (with its client), frxDD its lines, Memo34 the company's name, PageMaxRow the lines a
// page holds as config.ini says at the moment of printing.
namespace SalesDocumentPrint {

enum class Form { Standard = 0, A4 = 1, WithoutPrices = 2 };

QString templateFile(Form form);
TemplateInputs inputs(AppContext &context, const SalesHeader &header, const RowBuffer &lines);

// 打印: the preview of the form, modal over `parent`.
void print(AppContext &context, QWidget *parent, Form form, const SalesHeader &header, const RowBuffer &lines);
// 设置: the form in the designer with the same data.
void design(AppContext &context, QWidget *parent, Form form, const SalesHeader &header, const RowBuffer &lines);

} // namespace SalesDocumentPrint
