/*
 * Lays a compiled report template out into pages of primitives. render resets all state of the
 * run, opens the first page, prints each top-level master data band with its rows, nested details
 * and groups, prints the report footers and finishes the last page. Bands are evaluated straight
 * onto the current page and moved to a new page when they overflow; newPage places page headers
 * and repeated data headers, finishPage the page footers. Texts needing the total page count are
 * deferred and evaluated after the last page, from the cursors, line numbers and aggregates saved
 * when they were placed. Pages can be handed to a sink as they are made, and a stop flag, a time
 * limit and an output size limit can cut the run short.
 */
#include "ReportRenderer.h"

#include "ReportFunctions.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>
#include <limits>

namespace {

constexpr double TextPadding = 0.5; // millimetres left and right of a text, as the painter draws it

// Text is measured as on a 1200 dpi printer, so can-grow heights do not depend on the screen.
const QPaintDevice &measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        // 1200 dots per inch are 1200 / 0.0254, about 47244 dots per metre, rounded to an integer.
        image.setDotsPerMeterX(int(std::lround(1200 / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(1200 / 0.0254)));
        return image;
    }();
    return device;
}

// `pageHeight` bounds the work: a text too long to fit on a page is measured only as far as it
// could fill one (its band is cut off at the page anyway), since laying out a million characters
// takes seconds that nothing could interrupt.
double textHeight(const QFont &font, const QString &text, double width, Qt::Alignment alignment, double pageHeight)
{
    // 1200 dpi over 25.4 mm per inch is about 47.24 pixels per millimetre.
    const double pixelsPerMm = 1200 / 25.4;
    const QFontMetricsF metrics(font, &measuringDevice());
    // The padding comes off both sides, and at least 1 mm is kept so that a very narrow object
    // still measures.
    const double lineWidth = std::max(1.0, width - 2 * TextPadding) * pixelsPerMm;
    // No character is narrower than a tenth of the font's height, and each line is a line high.
    const double narrowest = std::max(1.0, metrics.height() / 10);
    // The most characters a page could show: characters per line times lines per page, each plus
    // one. Example: 20 mm of usable width is about 945 px; with a narrowest character of 10 px
    // that is 95 + 1, and a page of 200 lines gives 201, so 96 × 201 = 19296 characters are
    // measured at most.
    const double fits
        = (std::ceil(lineWidth / narrowest) + 1) * (std::ceil(pageHeight * pixelsPerMm / metrics.lineSpacing()) + 1);
    const QString measured = double(text.size()) > fits ? text.left(qsizetype(fits)) : text;
    // The 1e7-pixel height leaves room for any text, and word wrap is always on for this
    // measurement.
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, lineWidth, 1e7), int(alignment | Qt::TextWordWrap), measured);
    // Pixels back to millimetres, with the padding added twice.
    return bounds.height() / pixelsPerMm + 2 * TextPadding;
}

QString errorMark()
{
    return QStringLiteral("#错误");
}

qint64 primitiveBytes(const Primitive &primitive)
{
    // An estimate for the output budget: the struct's size plus two bytes per UTF-16 character of
    // text; images and the other strings are not counted.
    return qint64(sizeof(Primitive)) + 2 * primitive.text.size();
}

} // namespace

ReportPages ReportRenderer::render()
{
    // Renders on the template's own page setup.
    return render(m_template.page);
}

ReportPages ReportRenderer::render(const PageSetup &page)
{
    // Every field used during a run is reset here, so one renderer can render again, e.g. on
    // another page setup.
    m_page = page;
    m_clock.start();
    m_outputBytes = 0;
    m_pendingBytes = 0;
    m_stopped = false;
    m_cancelled = false;
    m_resolving = false;
    m_interrupted = false;
    m_handedOn = 0;
    m_result = ReportPages();
    // Compile errors come first, ahead of any error found while rendering.
    m_result.errors = m_compileErrors;
    // One cursor per dataset, all at row 0.
    m_cursors = QList<int>(m_datasets.size(), 0);
    m_activeDataBands.clear();
    m_deferred.clear();
    m_pageNumber = 0;
    m_totalPages = 0;
    // Aggregates keep only their data band and owner band; their running values are cleared.
    for (Aggregate &aggregate : m_aggregates)
        aggregate = Aggregate {aggregate.dataBand, aggregate.ownerBand};
    // Maps each data band to the aggregates it feeds, so accumulate visits only those; aggregates
    // with no data band are left out.
    m_aggregatesOf = QList<QList<int>>(m_dataBands.size());
    for (int i = 0; i < m_aggregates.size(); ++i)
        if (m_aggregates.at(i).dataBand >= 0)
            m_aggregatesOf[m_aggregates.at(i).dataBand].append(i);

    // An empty template still gives one blank page of the chosen size.
    if (m_template.isEmpty()) {
        m_result.pages.append(ReportPage {m_page.pageWidth(), m_page.pageHeight(), {}});
        handOnPages(true);
        return m_result;
    }

    for (DataBand &data : m_dataBands) {
        data.limit = 0;
        data.line = 0;
        data.rowsOnPage = 0;
        data.active = false;
        data.rowsByKey.clear();
        // No rows-per-page expression: the limit stays 0, which means no limit.
        if (data.rowsPerPage < 0)
            continue;
        QString error;
        const QVariant limit = m_engine->evaluate(data.rowsPerPage, &error);
        const Band &band = m_template.bands.at(data.band);
        // A failing expression leaves the limit at 0 and is listed under the band's name; a
        // negative result is clamped to 0, so it too means no limit.
        if (!error.isEmpty())
            addError(band.name, band.rowsPerPage, error);
        else
            data.limit = std::max(0, limit.toInt());
    }

    // The first page opens with the report and page headers before any data.
    newPage();
    // Only master bands with no parent start here; detail bands are printed from their parent's
    // rows.
    for (int d = 0; d < m_dataBands.size(); ++d)
        if (m_dataBands.at(d).parent < 0 && m_template.bands.at(m_dataBands.at(d).band).type == BandType::MasterData)
            printDataBand(d, rowsOf(d));
    // Report footers follow the data and move to a new page if they do not fit.
    for (int b = 0; b < m_template.bands.size(); ++b)
        if (m_template.bands.at(b).type == BandType::ReportFooter)
            printBand(b);
    finishPage();

    // Taken once every page is made, so each deferred page x of y reads the same y.
    m_totalPages = pagesMade();
    resolveDeferred();
    // Every page still held, the last included, now goes to the sink.
    handOnPages(true);
    return m_result;
}

void ReportRenderer::handOnPages(bool all)
{
    // With no sink, all pages stay in m_result and render returns them.
    if (!m_sink.page)
        return;
    // While pages are still being made, the most recent finished page stays here; only the final
    // call hands on every page. m_handedOn counts the pages given away, so m_result.pages[i] is
    // page m_handedOn + i.
    const qsizetype keep = all ? 0 : 1;
    while (m_result.pages.size() > keep) {
        m_sink.page(std::move(m_result.pages.first()));
        m_result.pages.removeFirst();
        ++m_handedOn;
    }
}

QString ReportRenderer::evaluateText(int band, int object, bool *error, QVariant *single)
{
    const CompiledObject &compiled = m_objects.at(band).at(object);
    // An object whose compile failed prints the error mark on every row without evaluating
    // anything.
    if (!compiled.error.isEmpty()) {
        *error = true;
        return errorMark();
    }
    const ReportObject &source = m_template.bands.at(band).objects.at(object);
    QString text;
    for (const Segment &segment : compiled.segments) {
        // Checked before each segment, so a stop or a limit ends a long text quickly; the text
        // becomes the error mark.
        if (interrupted()) {
            *error = true;
            return errorMark();
        }
        QString piece;
        // A segment with neither expression nor source is literal text; one with source but no
        // compiled expression failed to compile.
        if (segment.expression < 0 && segment.source.isEmpty()) {
            piece = segment.literal;
        } else if (segment.expression < 0) {
            *error = true;
            piece = errorMark();
        } else {
            QString message;
            QVariant value = m_engine->evaluate(segment.expression, &message);
            if (!message.isEmpty()) {
                addError(source.name, segment.source, message);
                *error = true;
                piece = errorMark();
            } else {
                piece = ReportFunctions::displayText(value, source.displayFormat);
                // The typed value is kept only when the text is a single segment.
                if (single && compiled.segments.size() == 1)
                    *single = std::move(value);
            }
        }
        // A text that is one expression alone is that expression's text.
        if (compiled.segments.size() == 1 && piece.size() <= MaxObjectText)
            return piece;
        // Example: pieces adding up to exactly MaxObjectText characters are kept; one more
        // character turns the whole text into the error mark and clears the typed value.
        if (text.size() + piece.size() > MaxObjectText) {
            addError(source.name, {}, tr("内容过长（超过 %1 个字符）").arg(MaxObjectText));
            *error = true;
            if (single)
                *single = QVariant();
            return errorMark();
        }
        text += piece;
    }
    return text;
}

ReportRenderer::Placed ReportRenderer::evaluateBand(int band, QList<Primitive> &out)
{
    const Band &source = m_template.bands.at(band);
    const QList<CompiledObject> &objects = m_objects.at(band);
    Placed placed;
    // Starts at the band's designed height; only a can-grow band gets taller.
    placed.height = source.height;
    placed.first = out.size();
    // Counts this band's primitives while they are made, so overBudget sees them before the band
    // is placed.
    m_pendingBytes = 0;
    for (int o = 0; o < source.objects.size(); ++o) {
        if (interrupted())
            break;
        const ReportObject &object = source.objects.at(o);
        const CompiledObject &compiled = objects.at(o);
        // What the object prints alike on every row is copied whole; only its text is new.
        Primitive &primitive = out.emplace_back(compiled.prototype);
        switch (object.kind) {
        case ObjectKind::Text: {
            if (compiled.usesTotalPages) {
                // The total is known only when every page is made, and pages laid out in the
                // background are shown before that: they read "…" for it, never 0, until the end
                // gives the real text. What the placeholder breaks in an expression is no error.
                m_provisional = true;
                bool broken = false;
                primitive.text = evaluateText(band, o, &broken);
                m_provisional = false;
                if (broken)
                    primitive.text.clear();
            } else {
                primitive.text = evaluateText(band, o, &primitive.error, &primitive.value);
            }
            // Measured in the compiled font at the object's width; the rect only grows, never
            // shrinking below its designed height.
            if (object.canGrow && !primitive.text.isEmpty()) {
                const double needed
                    = textHeight(compiled.font, primitive.text, object.width, object.alignment, m_page.pageHeight());
                if (needed > primitive.rect.height())
                    primitive.rect.setHeight(needed);
            }
            // The index is relative to the band's first primitive; place turns it into a page
            // index.
            if (compiled.usesTotalPages)
                placed.deferred.append({int(out.size() - 1 - placed.first), o});
            break;
        }
        case ObjectKind::Line:
        case ObjectKind::Rectangle:
        case ObjectKind::Image:
            break;
        case ObjectKind::CheckBox: {
            // A check box with no segment stays unchecked.
            if (!compiled.segments.isEmpty()) {
                const Segment &segment = compiled.segments.constFirst();
                QString message = segment.error;
                QVariant value;
                if (segment.expression >= 0)
                    value = m_engine->evaluate(segment.expression, &message);
                if (!message.isEmpty()) {
                    if (segment.expression >= 0)
                        addError(object.name, segment.source, message);
                    primitive.error = true;
                } else {
                    const QString text = value.toString().trimmed();
                    // Example: a Bool true checks it; "", "0", "false" or "FALSE" leave it clear;
                    // "no" or "2" check it.
                    primitive.checked = value.metaType().id() == QMetaType::Bool
                        ? value.toBool()
                        : !(text.isEmpty() || text == QLatin1String("0")
                            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
                }
            }
            break;
        }
        }
        // Example: a can-grow band 10 mm high whose text now ends at 18 mm becomes 18 mm high.
        if (source.canGrow)
            placed.height = std::max(placed.height, primitive.rect.bottom());
        m_pendingBytes += primitiveBytes(primitive);
    }
    // Cleared because place counts these bytes into m_outputBytes once the band is placed; a band
    // taken off the page is not counted.
    m_pendingBytes = 0;
    // Framed cells that reached the band's bottom follow it down, so a row of a table stays even.
    if (placed.height > source.height) {
        for (qsizetype i = placed.first; i < out.size(); ++i) {
            Primitive &primitive = out[i];
            // A bottom within 0.01 mm of the band's height counts as reaching it.
            if (primitive.kind != Primitive::Line && std::abs(primitive.rect.bottom() - source.height) < 0.01)
                primitive.rect.setBottom(placed.height);
        }
    }
    return placed;
}

void ReportRenderer::place(const Placed &placed, int band)
{
    // A band's primitives always sit on the last page, from placed.first on.
    ReportPage &page = m_result.pages.last();
    for (qsizetype i = placed.first; i < page.primitives.size(); ++i) {
        Primitive &primitive = page.primitives[i];
        m_outputBytes += primitiveBytes(primitive);
        // Band positions become page positions: across by the left margin, down by the current y.
        primitive.rect.translate(m_page.leftMargin, m_y);
    }
    for (const auto &[primitive, object] : placed.deferred) {
        Deferred deferred;
        deferred.page = pagesMade() - 1;
        deferred.primitive = int(placed.first) + primitive;
        deferred.band = band;
        deferred.object = object;
        deferred.pageNumber = m_pageNumber;
        // Each deferred text saves the cursors, line numbers and aggregates of its row, so
        // resolving it later evaluates it as it would have been there.
        deferred.cursors = m_cursors;
        for (const DataBand &data : std::as_const(m_dataBands))
            deferred.lines.append(data.line);
        deferred.aggregates = m_aggregates;
        m_deferred.append(deferred);
    }
}

bool ReportRenderer::interrupted()
{
    // Once interrupted, it stays so until resolveDeferred clears it.
    if (m_interrupted)
        return true;
    if (!m_resolving)
        m_interrupted = overBudget();
    else // the pages are made: their page x of y texts get a short grace, then keep their "…"
        m_interrupted
            = (m_sink.stop && m_sink.stop->load()) || m_clock.elapsed() - ResolveGraceMs > m_limits.milliseconds;
    return m_interrupted;
}

bool ReportRenderer::overBudget()
{
    // After the first stop, every later call says stopped.
    if (m_stopped)
        return true;
    // The stop flag also marks the run cancelled and adds one message with the number of pages
    // made.
    if (m_sink.stop && m_sink.stop->load()) {
        m_stopped = true;
        m_cancelled = true;
        m_result.errors.append({QString(), QString(), tr("排版已停止：只显示已排好的 %1 页").arg(pagesMade())});
        return true;
    }
    // A whole list has no time limit: its clock is not read at every object.
    if (m_limits.milliseconds != std::numeric_limits<qint64>::max() && m_clock.elapsed() > m_limits.milliseconds) {
        m_stopped = true;
        m_result.errors.append({QString(), QString(),
                                tr("报表生成超过 %1 秒，已停止：只显示已生成的 %2 页")
                                    .arg(double(m_limits.milliseconds) / 1000)
                                    .arg(pagesMade())});
    } else if (m_outputBytes + m_pendingBytes > m_limits.outputBytes) {
        // The message gives the byte limit in whole megabytes by shifting it right by 20.
        m_stopped = true;
        m_result.errors.append({QString(), QString(),
                                tr("报表内容过多（超过 %1 MB），已停止：只显示已生成的 %2 页")
                                    .arg(m_limits.outputBytes >> 20)
                                    .arg(pagesMade())});
    }
    return m_stopped;
}

bool ReportRenderer::printBand(int band, bool header)
{
    // A stopped run prints nothing more, so callers need not check the budget first.
    if (overBudget())
        return false;
    // The band is evaluated straight onto the page, and taken off again when it goes elsewhere.
    Placed placed = evaluateBand(band, m_result.pages.last().primitives);
    // A band that does not fit goes to the next page, unless the page holds nothing else yet: then
    // it is cut off rather than pushed on for ever.
    if (!m_stopped && m_y + placed.height > m_bottom + 1e-6 && m_pageHasContent && !m_startingPage) {
        // The band comes off the page before the page footers are placed, so it does not show on
        // the old page.
        m_result.pages.last().primitives.resize(placed.first);
        finishPage();
        newPage();
        // Evaluated again on the new page, so its page-dependent values match it.
        placed = evaluateBand(band, m_result.pages.last().primitives);
    }
    QList<Primitive> &primitives = m_result.pages.last().primitives;
    // A band the limits cut short is not printed half.
    if (m_stopped) {
        primitives.resize(placed.first);
        return false;
    }
    // A header that opens a page only repeats what the data shows once.
    if (header)
        for (qsizetype i = placed.first; i < primitives.size(); ++i)
            primitives[i].pageOnly = true;
    place(placed, band);
    m_y += placed.height;
    // Headers are not content, so a page with only headers cuts an overfilling band off instead of
    // moving it.
    if (!header)
        m_pageHasContent = true;
    return true;
}

void ReportRenderer::newPage()
{
    // A page of a list holds about as much as the one before.
    const qsizetype expected = m_result.pages.isEmpty() ? 0 : m_result.pages.last().primitives.size();
    // Pages before the one just finished go to the sink; that one is held back, beside the new
    // one.
    handOnPages(false);
    m_result.pages.append(ReportPage {m_page.pageWidth(), m_page.pageHeight(), {}});
    // A band that does not fit is evaluated onto the page before it goes to the next.
    qsizetype widest = 0;
    for (const Band &band : std::as_const(m_template.bands))
        widest = std::max(widest, band.objects.size());
    m_result.pages.last().primitives.reserve(expected + widest);
    ++m_pageNumber;
    m_y = m_page.topMargin;
    double footers = 0;
    for (const Band &band : std::as_const(m_template.bands))
        if (band.type == BandType::PageFooter)
            footers += band.height;
    // Example: 297 mm paper, a 10 mm bottom margin and 15 mm of page footers end the body at 272
    // mm.
    m_bottom = m_page.pageHeight() - m_page.bottomMargin - footers;
    m_pageHasContent = false;
    for (DataBand &data : m_dataBands)
        data.rowsOnPage = 0;
    // Aggregates owned by page footers restart with each page, so they add up that page only.
    for (int b = 0; b < m_template.bands.size(); ++b)
        if (m_template.bands.at(b).type == BandType::PageFooter)
            resetAggregates(b);

    // What opens a page stays on it, even when it overfills it: breaking here would open the
    // next page with the same bands again.
    m_startingPage = true;
    // Report headers print on the first page only, above the page headers.
    if (m_pageNumber == 1)
        for (int b = 0; b < m_template.bands.size(); ++b)
            if (m_template.bands.at(b).type == BandType::ReportHeader)
                printBand(b);
    for (int b = 0; b < m_template.bands.size(); ++b)
        if (m_template.bands.at(b).type == BandType::PageHeader)
            printBand(b, true);
    // The active data bands are those whose rows are being printed, outermost first; their headers
    // marked to repeat print again, marked page-only.
    for (const int d : std::as_const(m_activeDataBands)) {
        const int header = m_dataBands.at(d).header;
        if (header >= 0 && m_template.bands.at(header).repeatOnEveryPage)
            printBand(header, true);
    }
    m_startingPage = false;
}

void ReportRenderer::finishPage()
{
    const double top = m_y;
    // Page footers are placed from the body's bottom down; y is then restored.
    m_y = m_bottom;
    for (int b = 0; b < m_template.bands.size(); ++b) {
        if (m_template.bands.at(b).type != BandType::PageFooter)
            continue;
        place(evaluateBand(b, m_result.pages.last().primitives), b);
        m_y += m_template.bands.at(b).height;
    }
    m_y = top;
}

QList<int> ReportRenderer::rowsOf(int dataBand)
{
    DataBand &data = m_dataBands[dataBand];
    if (data.dataset < 0)
        return {};
    const ReportDataset &dataset = *m_datasets.at(data.dataset);
    const Band &band = m_template.bands.at(data.band);
    // Keyed only for a detail band with both keys set; otherwise every row of the dataset, in
    // order.
    const bool keyed = data.parent >= 0 && !band.masterKey.isEmpty() && !band.detailKey.isEmpty();
    if (!keyed) {
        QList<int> rows(dataset.rowCount());
        for (int r = 0; r < rows.size(); ++r)
            rows[r] = r;
        return rows;
    }
    const DataBand &parent = m_dataBands.at(data.parent);
    // A key field that was not found, or a parent with no dataset, gives no rows.
    if (data.masterKeyField < 0 || data.detailKeyField < 0 || parent.dataset < 0)
        return {};
    // Detail rows are grouped by key once per render and reused for each parent row; render clears
    // the map.
    if (data.rowsByKey.isEmpty()) {
        for (int r = 0; r < dataset.rowCount(); ++r)
            data.rowsByKey[dataset.value(r, data.detailKeyField).toString()].append(r);
    }
    // Example: a parent row whose key reads 42 selects the detail rows whose key field reads "42";
    // keys compare as text.
    const QString key
        = m_datasets.at(parent.dataset)->value(m_cursors.at(parent.dataset), data.masterKeyField).toString();
    return data.rowsByKey.value(key);
}

void ReportRenderer::resetAggregates(int ownerBand)
{
    // A band index below 0, e.g. a group with no footer, resets nothing.
    if (ownerBand < 0)
        return;
    for (Aggregate &aggregate : m_aggregates)
        if (aggregate.ownerBand == ownerBand)
            aggregate = Aggregate {aggregate.dataBand, aggregate.ownerBand};
}

void ReportRenderer::accumulate(int dataBand)
{
    for (const int i : m_aggregatesOf.at(dataBand)) {
        Aggregate &aggregate = m_aggregates[i];
        const int inner = m_engine->aggregates().at(i).inner;
        double number = 0;
        // An aggregate with no inner expression counts each row with the value 0.
        if (inner >= 0) {
            QString message;
            const QVariant value = m_engine->evaluate(inner, &message);
            if (!message.isEmpty()) {
                addError(m_template.bands.at(aggregate.ownerBand).name, {}, message);
                continue;
            }
            // Null values are skipped, so they change neither count nor min, max or sum.
            if (value.isNull())
                continue;
            number = value.toDouble();
        }
        // The first counted value sets min and max. Example: 5, 3, 8 give min 3, max 8, sum 16 and
        // count 3.
        aggregate.min = aggregate.count == 0 ? number : std::min(aggregate.min, number);
        aggregate.max = aggregate.count == 0 ? number : std::max(aggregate.max, number);
        aggregate.sum += number;
        aggregate.exact.add(number);
        ++aggregate.count;
    }
}

void ReportRenderer::openGroups(int dataBand, int from, bool firstRow)
{
    for (int g = from; g < m_dataBands.at(dataBand).groups.size(); ++g) {
        const Group &group = m_dataBands.at(dataBand).groups.at(g);
        resetAggregates(group.footer);
        // A group header that starts a new page breaks only after the band's first row, and only
        // if the page has content already.
        if (!firstRow && m_template.bands.at(group.header).startNewPage && m_pageHasContent) {
            finishPage();
            newPage();
        }
        printBand(group.header);
    }
}

void ReportRenderer::closeGroups(int dataBand, int from)
{
    const QList<Group> &groups = m_dataBands.at(dataBand).groups;
    // Footers close from the innermost group out to group from.
    for (qsizetype g = groups.size() - 1; g >= from; --g)
        if (groups.at(g).footer >= 0)
            printBand(groups.at(g).footer);
}

void ReportRenderer::printDataBand(int dataBand, const QList<int> &rows)
{
    // A band with no rows prints nothing, not even its header or footer.
    if (rows.isEmpty())
        return;
    const int dataset = m_dataBands.at(dataBand).dataset;
    const int footer = m_dataBands.at(dataBand).footer;
    const int header = m_dataBands.at(dataBand).header;
    const int band = m_dataBands.at(dataBand).band;
    const QList<int> details = m_dataBands.at(dataBand).details;
    const int groupCount = int(m_dataBands.at(dataBand).groups.size());

    m_dataBands[dataBand].line = 0;
    resetAggregates(footer);
    // The cursor is on the first row before the header prints, so the header can show first-row
    // values.
    m_cursors[dataset] = rows.constFirst();
    if (header >= 0)
        printBand(header);
    m_dataBands[dataBand].active = true;
    m_activeDataBands.append(dataBand);

    // The budget is checked before each row; once stopped, the remaining rows are skipped and
    // printBand refuses the closing groups and the footer.
    for (int k = 0; k < rows.size() && !overBudget(); ++k) {
        m_cursors[dataset] = rows.at(k);
        QVariantList keys;
        for (int g = 0; g < groupCount; ++g) {
            const int condition = m_dataBands.at(dataBand).groups.at(g).condition;
            QString message;
            QVariant key;
            if (condition >= 0) {
                key = m_engine->evaluate(condition, &message);
                if (!message.isEmpty()) {
                    const Band &groupBand = m_template.bands.at(m_dataBands.at(dataBand).groups.at(g).header);
                    addError(groupBand.name, groupBand.condition, message);
                }
            }
            keys.append(key);
        }
        // changed is the first group level whose key differs: 0 on the first row, so every group
        // opens, and groupCount when none differs. Example: keys (A, 1) then (A, 2) give 1, so
        // only the inner group closes and opens again.
        int changed = k == 0 ? 0 : groupCount;
        for (int g = 0; k > 0 && g < groupCount; ++g) {
            if (keys.at(g) != m_dataBands.at(dataBand).groups.at(g).key) {
                changed = g;
                break;
            }
        }
        if (k > 0 && changed < groupCount) {
            // The footers show the group that ends: its last row.
            m_cursors[dataset] = rows.at(k - 1);
            closeGroups(dataBand, changed);
            m_cursors[dataset] = rows.at(k);
        }
        const int limit = m_dataBands.at(dataBand).limit;
        // Example: with a limit of 20 rows per page, the 21st row starts a new page.
        if (limit > 0 && m_dataBands.at(dataBand).rowsOnPage >= limit) {
            finishPage();
            newPage();
        }
        // New keys are stored only for the level that changed and those inside it.
        for (int g = changed; g < groupCount; ++g)
            m_dataBands[dataBand].groups[g].key = keys.at(g);
        openGroups(dataBand, changed, k == 0);

        m_dataBands[dataBand].line = k + 1;
        printBand(band);
        // The row is added to the totals after its band has printed.
        accumulate(dataBand);
        ++m_dataBands[dataBand].rowsOnPage;
        // Each detail band gets the rows matching this row's key and prints with its own header,
        // groups and footer.
        for (const int detail : details)
            printDataBand(detail, rowsOf(detail));
        // Put back because a detail band reading the same dataset moves this cursor.
        m_cursors[dataset] = rows.at(k);
    }
    // Every group closes at the end, innermost first, with the cursor on the last row.
    closeGroups(dataBand, 0);
    m_activeDataBands.removeLast();
    m_dataBands[dataBand].active = false;
    if (footer >= 0)
        printBand(footer);
}

void ReportRenderer::resolveDeferred()
{
    // The final cursors and aggregates are saved and put back afterwards, since each deferred text
    // overwrites them.
    const QList<int> cursors = m_cursors;
    const QList<Aggregate> aggregates = m_aggregates;
    // An interruption of the layout is set aside so resolution gets its own check, and kept once
    // resolution ends.
    const bool interruptedLayout = m_interrupted;
    m_interrupted = false;
    m_resolving = true;
    for (const Deferred &deferred : std::as_const(m_deferred)) {
        if (interrupted())
            break;
        m_pageNumber = deferred.pageNumber;
        m_cursors = deferred.cursors;
        m_aggregates = deferred.aggregates;
        for (int d = 0; d < m_dataBands.size(); ++d)
            m_dataBands[d].line = deferred.lines.value(d);
        bool error = false;
        const QString text = evaluateText(deferred.band, deferred.object, &error);
        if (interrupted())
            break; // cut short: the placeholder stays
        // Pages already handed on are updated through the sink; pages still held are changed in
        // place, indexed from m_handedOn.
        if (deferred.page < m_handedOn) {
            m_sink.text(deferred.page, deferred.primitive, text, error);
            continue;
        }
        Primitive &primitive = m_result.pages[deferred.page - m_handedOn].primitives[deferred.primitive];
        primitive.text = text;
        primitive.error = primitive.error || error;
    }
    m_resolving = false;
    m_interrupted = interruptedLayout || m_interrupted;
    m_cursors = cursors;
    m_aggregates = aggregates;
}
