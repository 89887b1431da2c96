#pragma once

#include "ReportPages.h"

class QPainter;

// Paints one rendered page with a painter whose origin is the paper's top-left corner, at
// `unitsPerMm` device units per millimetre (the preview's zoom, a printer's resolution). Fonts
// are sized for the device, so text takes the same room on the screen, on paper and in a PDF.
void paintReportPage(QPainter &painter, const ReportPage &page, double unitsPerMm);
