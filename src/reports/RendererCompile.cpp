// The compiling half of ReportRenderer: data bands and their links, objects' expressions, and
// what the names in them stand for.
#include "ReportRenderer.h"

#include "ExpressionSyntax.h"

namespace {

bool isDataBand(BandType type)
{
    return type == BandType::MasterData || type == BandType::DetailData;
}

QFont fontOf(const FontSpec &spec)
{
    QFont font;
    // CJK text comes from WenQuanYi Micro Hei, whose glyphs map back to the right characters
    // when text is copied out of a PDF.
    font.setFamilies({spec.family, QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

Primitive prototypeOf(const Band &band, const ReportObject &object)
{
    Primitive primitive;
    primitive.rect = QRectF(object.left, object.top, object.width, object.height);
    primitive.objectName = object.name;
    primitive.frame = object.frame;
    primitive.fill = object.fill;
    switch (object.kind) {
    case ObjectKind::Text:
        primitive.kind = Primitive::Text;
        primitive.displayFormat = object.displayFormat;
        primitive.font = object.font;
        primitive.alignment = object.alignment;
        primitive.wordWrap = object.wordWrap || object.canGrow;
        break;
    case ObjectKind::Line:
        primitive.kind = Primitive::Line;
        break;
    case ObjectKind::Rectangle:
        primitive.kind = Primitive::Rect;
        break;
    case ObjectKind::Image:
        primitive.kind = Primitive::Image;
        primitive.image = object.image;
        break;
    case ObjectKind::CheckBox:
        primitive.kind = Primitive::CheckBox;
        break;
    }
    primitive.pageOnly = band.type == BandType::PageHeader || band.type == BandType::PageFooter;
    return primitive;
}

} // namespace

ReportRenderer::ReportRenderer(ReportTemplate report, Datasets datasets, QMap<QString, QVariant> variables, QDate today)
    : m_template(std::move(report))
    , m_today(today)
    , m_engine(std::make_unique<ExpressionEngine>(static_cast<ExpressionContext &>(*this)))
{
    // Datasets handed as null are skipped, so m_aliases and m_datasets grow together and share
    // indexes; a FieldRef's dataset number indexes both.
    for (auto it = datasets.cbegin(); it != datasets.cend(); ++it) {
        if (!it.value())
            continue;
        m_aliases.append(it.key());
        m_datasets.append(it.value());
    }
    // The template's own variables, overridden by the program's.
    QMap<QString, QVariant> all;
    for (auto it = m_template.variables.cbegin(); it != m_template.variables.cend(); ++it)
        all.insert(it.key().toLower(), it.value());
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        all.insert(it.key().toLower(), it.value());
    // keys() and values() come out in the same key order, so position i in m_variableNames holds
    // the name whose value is at position i in m_variableValues; a VariableRef carries that
    // position.
    m_variableNames = all.keys();
    m_variableValues = all.values();
    // compileAll runs last because resolving names during compilation reads the aliases, datasets
    // and variable names filled in above.
    compileAll();
}

ReportRenderer::~ReportRenderer()
{
    // The engine's functions refer back to this context.
    m_engine.reset();
}

void ReportRenderer::addError(const QString &objectName, const QString &expression, const QString &message)
{
    // During a provisional pass or after an interruption, errors are not recorded. Identical
    // errors (same object, expression and message) are kept once, so repeated passes do not
    // duplicate them.
    if (m_provisional || m_interrupted)
        return;
    const ReportError error {objectName, expression, message};
    if (!m_result.errors.contains(error))
        m_result.errors.append(error);
}

// The result is an index into m_dataBands, not into the template's bands; -1 when no data band has
// that name, compared without case.
int ReportRenderer::dataBandOf(const QString &bandName) const
{
    for (int i = 0; i < m_dataBands.size(); ++i)
        if (m_template.bands.at(m_dataBands.at(i).band).name.compare(bandName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReportRenderer::compileAll()
{
    QList<Band> &bands = m_template.bands;
    // Each template band maps to a data band index: a data band to its own, and a header, footer
    // or group band to the data band it belongs to; other bands stay -1.
    m_bandToData = QList<int>(bands.size(), -1);
    m_objects.resize(bands.size());
    m_result = ReportPages();

    for (int i = 0; i < bands.size(); ++i) {
        const Band &band = bands.at(i);
        if (!isDataBand(band.type))
            continue;
        DataBand data;
        data.band = i;
        for (int d = 0; d < m_aliases.size(); ++d)
            if (m_aliases.at(d).compare(band.dataset, Qt::CaseInsensitive) == 0)
                data.dataset = d;
        // A band whose dataset is missing is still numbered, so links to it resolve. Its objects
        // are skipped further down.
        if (data.dataset < 0)
            addError(band.name, band.dataset, tr("数据集“%1”未提供").arg(band.dataset));
        // The size before the append is the index the new entry gets.
        m_bandToData[i] = int(m_dataBands.size());
        m_dataBands.append(data);
    }

    // Links: a detail band to its master, header, footer and group bands to their data band (by
    // name, else the nearest data band below a header or above a footer).
    const auto nearest = [&](int from, int step, bool masterOnly) {
        // The walk starts at the neighbour of `from` and moves by `step` (1 downward, -1 upward).
        // It returns the data index of the first data band met, or -1 at either end of the band
        // list.
        for (int j = from + step; j >= 0 && j < bands.size(); j += step)
            if (isDataBand(bands.at(j).type) && (!masterOnly || bands.at(j).type == BandType::MasterData))
                return m_bandToData.at(j);
        return -1;
    };
    QList<QList<int>> groupFooters(m_dataBands.size());
    for (int i = 0; i < bands.size(); ++i) {
        const Band &band = bands.at(i);
        if (band.type == BandType::DetailData) {
            DataBand &data = m_dataBands[m_bandToData.at(i)];
            // Without a named master, the nearest data band above is taken; that may be another
            // detail band, giving nested details.
            data.parent = band.master.isEmpty() ? nearest(i, -1, false) : dataBandOf(band.master);
            // A band that names itself would be its own parent, and the parent walks in resolve (d
            // = parent until -1) would never end, so the link is cleared.
            if (data.parent < 0 || data.parent == m_bandToData.at(i)) {
                addError(band.name, band.master, tr("明细数据栏“%1”没有主数据栏").arg(band.name));
                data.parent = -1;
            } else {
                m_dataBands[data.parent].details.append(m_bandToData.at(i));
            }
            continue;
        }
        const bool above = band.type == BandType::Header || band.type == BandType::GroupHeader;
        const bool below = band.type == BandType::Footer || band.type == BandType::GroupFooter;
        if (!above && !below)
            continue;
        // Headers look downward and footers upward: for bands Header, MasterData, Footer at 0, 1,
        // 2, both the header and the footer find the data band at 1.
        const int data = band.dataBand.isEmpty() ? nearest(i, above ? 1 : -1, false) : dataBandOf(band.dataBand);
        if (data < 0) {
            addError(band.name, band.dataBand, tr("“%1”没有所属的数据栏").arg(band.name));
            continue;
        }
        // Pointing the header or footer at its data band lets scopeOf give its expressions that
        // band's rows.
        m_bandToData[i] = data;
        if (band.type == BandType::Header)
            m_dataBands[data].header = i;
        else if (band.type == BandType::Footer)
            m_dataBands[data].footer = i;
        else if (band.type == BandType::GroupHeader)
            m_dataBands[data].groups.append(Group {i, -1, -1, {}});
        else
            groupFooters[data].append(i);
    }
    // Group footers stand inner first; headers outer first.
    for (int d = 0; d < m_dataBands.size(); ++d) {
        QList<Group> &groups = m_dataBands[d].groups;
        const QList<int> &footers = groupFooters.at(d);
        for (int k = 0; k < footers.size(); ++k) {
            // Footers are gathered in template order and paired from the innermost group out. With
            // group headers G0 (outer) and G1 (inner), the first footer (k = 0) gets level 1 and
            // the second gets level 0. A third footer would give level -1 and be reported.
            const int level = int(groups.size()) - 1 - k;
            if (level >= 0)
                groups[level].footer = footers.at(k);
            else
                addError(bands.at(footers.at(k)).name, {},
                         tr("分组页脚“%1”没有对应的分组页眉").arg(bands.at(footers.at(k)).name));
        }
    }

    for (DataBand &data : m_dataBands) {
        const Band &band = bands.at(data.band);
        QString error;
        // m_compileBand names the band whose expression is being compiled, so names in it resolve
        // against that band's rows. m_compileObject is -1 because no object owns these
        // expressions.
        m_compileBand = data.band;
        m_compileObject = -1;
        // Key fields are only looked up when the band has a master and both key names are given. A
        // missing dataset or unknown field leaves the index negative and is reported once.
        if (data.parent >= 0 && !band.masterKey.isEmpty() && !band.detailKey.isEmpty()) {
            const DataBand &parent = m_dataBands.at(data.parent);
            if (parent.dataset >= 0)
                data.masterKeyField = m_datasets.at(parent.dataset)->fieldIndex(band.masterKey);
            if (data.dataset >= 0)
                data.detailKeyField = m_datasets.at(data.dataset)->fieldIndex(band.detailKey);
            if (data.masterKeyField < 0 || data.detailKeyField < 0)
                addError(band.name, band.masterKey + u'=' + band.detailKey,
                         tr("主从关联字段不存在：%1 = %2").arg(band.masterKey, band.detailKey));
        }
        if (!band.rowsPerPage.trimmed().isEmpty()) {
            data.rowsPerPage = compileExpression(band.rowsPerPage, &error);
            // A negative index means compilation failed; the engine's message is in `error`.
            if (data.rowsPerPage < 0)
                addError(band.name, band.rowsPerPage, error);
        }
        for (Group &group : data.groups) {
            const Band &header = bands.at(group.header);
            // A group condition is compiled in its header's scope. The header already maps to this
            // data band, so its fields resolve there.
            m_compileBand = group.header;
            group.condition = compileExpression(header.condition, &error);
            if (group.condition < 0)
                addError(header.name, header.condition, error);
        }
    }

    for (int b = 0; b < bands.size(); ++b) {
        m_objects[b].resize(bands.at(b).objects.size());
        for (int o = 0; o < bands.at(b).objects.size(); ++o)
            m_objects[b][o].prototype = prototypeOf(bands.at(b), bands.at(b).objects.at(o));
        // The bands of a dataset nobody handed never print; their names would only repeat the
        // error of the missing dataset.
        const int data = m_bandToData.at(b);
        if (data >= 0 && m_dataBands.at(data).dataset < 0)
            continue;
        for (int o = 0; o < bands.at(b).objects.size(); ++o)
            compileObject(b, o);
    }
    m_compileBand = -1;
    m_compileObject = -1;
    // A copy of the errors found while compiling.
    m_compileErrors = m_result.errors;
}

int ReportRenderer::compileExpression(const QString &source, QString *error)
{
    // Surrounding spaces and one outer pair of brackets are removed: " [Sum(x)] " becomes
    // "Sum(x)". The result is the engine's expression index, negative on failure.
    QString text = source.trimmed();
    // A band's expression may be written in brackets like a text's.
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    return m_engine->compile(text, error);
}

void ReportRenderer::compileObject(int band, int object)
{
    const ReportObject &source = m_template.bands.at(band).objects.at(object);
    CompiledObject &compiled = m_objects[band][object];
    m_compileBand = band;
    m_compileObject = object;
    // The font is built for every kind of object, even those with no text.
    compiled.font = fontOf(source.font);
    if (source.kind == ObjectKind::CheckBox) {
        // A check box with blank text gets no segment. Otherwise its whole trimmed text is one
        // expression.
        if (source.text.trimmed().isEmpty())
            return;
        Segment segment;
        segment.source = source.text.trimmed();
        segment.expression = compileExpression(segment.source, &segment.error);
        if (segment.expression < 0)
            addError(source.name, segment.source, segment.error);
        compiled.segments.append(segment);
        return;
    }
    if (source.kind != ObjectKind::Text)
        return;
    QList<ExpressionSyntax::Segment> parts;
    // When the text cannot be split, compiled.segments stays empty and the message is kept in
    // compiled.error.
    if (!ExpressionSyntax::splitText(source.text, parts, &compiled.error)) {
        addError(source.name, source.text, compiled.error);
        return;
    }
    for (const ExpressionSyntax::Segment &part : parts) {
        Segment segment;
        // Literal parts keep their text as is. Expression parts go straight to the engine, without
        // the trimming and bracket stripping done by compileExpression.
        if (!part.expression) {
            segment.literal = part.text;
        } else {
            segment.source = part.text;
            segment.expression = m_engine->compile(part.text, &segment.error);
            if (segment.expression < 0) {
                // The engine may fail without a message, so a generic one is supplied to keep the
                // reported error readable.
                if (segment.error.isEmpty())
                    segment.error = tr("表达式无法编译");
                addError(source.name, part.text, segment.error);
            }
        }
        compiled.segments.append(segment);
    }
}

int ReportRenderer::scopeOf(int band) const
{
    // A band not tied to a data band, such as a page header, reads the first master data band.
    // Failing that it reads the first data band, and -1 when the report has none.
    if (band >= 0 && band < m_bandToData.size() && m_bandToData.at(band) >= 0)
        return m_bandToData.at(band);
    for (int d = 0; d < m_dataBands.size(); ++d)
        if (m_template.bands.at(m_dataBands.at(d).band).type == BandType::MasterData)
            return d;
    return m_dataBands.isEmpty() ? -1 : 0;
}

std::optional<ExpressionContext::Ref> ReportRenderer::resolveField(int dataBand, const QString &name) const
{
    // No Ref is given when there is no scope, the data band's dataset is missing, or the dataset
    // has no field of that name.
    if (dataBand < 0)
        return std::nullopt;
    const int dataset = m_dataBands.at(dataBand).dataset;
    if (dataset < 0)
        return std::nullopt;
    const int field = m_datasets.at(dataset)->fieldIndex(name);
    if (field < 0)
        return std::nullopt;
    return Ref {FieldRef, dataset, field};
}

std::optional<ExpressionContext::Ref> ReportRenderer::resolve(const QString &alias, const QString &name)
{
    // A qualified name is looked up only in the dataset with that alias. An unknown field there
    // ends the search rather than trying other datasets.
    if (!alias.isEmpty()) {
        for (int d = 0; d < m_aliases.size(); ++d) {
            if (m_aliases.at(d).compare(alias, Qt::CaseInsensitive) != 0)
                continue;
            const int field = m_datasets.at(d)->fieldIndex(name);
            if (field < 0)
                return std::nullopt;
            // In an aggregate with no band given, the first data band reading this dataset becomes
            // the aggregate's scope.
            if (m_inAggregate && m_aggregateSearch && m_aggregateScope < 0) {
                for (int b = 0; b < m_dataBands.size(); ++b)
                    if (m_dataBands.at(b).dataset == d) {
                        m_aggregateScope = b;
                        break;
                    }
            }
            return Ref {FieldRef, d, field};
        }
        return std::nullopt;
    }

    const QString lower = name.toLower();
    if (lower == QLatin1String("page"))
        return Ref {PageRef, -1, -1};
    if (lower == QLatin1String("totalpages")) {
        // Records on the object being compiled that it reads the total page count.
        if (m_compileBand >= 0 && m_compileObject >= 0)
            m_objects[m_compileBand][m_compileObject].usesTotalPages = true;
        return Ref {TotalPagesRef, -1, -1};
    }
    if (lower == QLatin1String("line")) {
        const int scope = m_inAggregate && m_aggregateScope >= 0 ? m_aggregateScope : scopeOf(m_compileBand);
        return Ref {LineRef, scope, -1};
    }
    // "date" yields today's date unless a variable of that name exists. A VariableRef with index
    // -1 selects m_today in value().
    if (lower == QLatin1String("date") && !m_variableNames.contains(lower))
        return Ref {VariableRef, -1, -1};
    const qsizetype variable = m_variableNames.indexOf(lower);
    if (variable >= 0)
        return Ref {VariableRef, int(variable), -1};

    // An aggregate over a named band looks only at that band and its chain of masters.
    if (m_inAggregate && m_aggregateScope >= 0 && !m_aggregateSearch) {
        for (int d = m_aggregateScope; d >= 0; d = m_dataBands.at(d).parent)
            if (const auto ref = resolveField(d, name))
                return ref;
        return std::nullopt;
    }
    // The band's own rows, its masters' rows, then any data band that has the field.
    QList<int> order;
    if (m_inAggregate && m_aggregateScope >= 0)
        order.append(m_aggregateScope);
    // The order may list a band more than once; the first band that has the field wins. For a
    // detail band 1 whose master is 0, the order begins 1, 0, then 0, 1, and so on.
    for (int d = scopeOf(m_compileBand); d >= 0; d = m_dataBands.at(d).parent)
        order.append(d);
    for (int d = 0; d < m_dataBands.size(); ++d)
        order.append(d);
    for (const int d : std::as_const(order)) {
        if (const auto ref = resolveField(d, name)) {
            // An aggregate with no band given takes, as its scope, the band where its first field
            // was found.
            if (m_inAggregate && m_aggregateScope < 0)
                m_aggregateScope = d;
            return ref;
        }
    }
    return std::nullopt;
}

bool ReportRenderer::beginAggregate(const QString &band, QString *error)
{
    // Nesting is refused while an aggregate is open. Naming a band fixes the scope; leaving it
    // blank turns on search, and the first resolved field picks the scope.
    if (m_inAggregate) {
        *error = tr("统计函数不能嵌套");
        return false;
    }
    int scope = -1;
    if (!band.isEmpty()) {
        scope = dataBandOf(band);
        if (scope < 0) {
            *error = tr("未知的数据栏：%1").arg(band);
            return false;
        }
    }
    m_inAggregate = true;
    m_aggregateSearch = band.isEmpty();
    m_aggregateScope = scope;
    return true;
}

void ReportRenderer::endAggregate()
{
    Aggregate aggregate;
    // If no field fixed a scope, the aggregate counts the rows of the band it is written in.
    aggregate.dataBand = m_aggregateScope >= 0 ? m_aggregateScope : scopeOf(m_compileBand);
    aggregate.ownerBand = m_compileBand;
    // aggregateValue reads this list and the engine's aggregates() at the same index. One entry
    // must therefore be added per compiled aggregate, in the engine's order.
    m_aggregates.append(aggregate);
    m_inAggregate = false;
    m_aggregateSearch = false;
    m_aggregateScope = -1;
}

QVariant ReportRenderer::value(const Ref &ref)
{
    switch (ref.kind) {
    case FieldRef:
        return m_datasets.at(ref.a)->value(m_cursors.value(ref.a), ref.b);
    case VariableRef:
        return ref.a < 0 ? QVariant(m_today) : m_variableValues.at(ref.a);
    case LineRef:
        return ref.a < 0 ? 0 : m_dataBands.at(ref.a).line;
    case PageRef:
        return m_pageNumber;
    case TotalPagesRef:
        // The total is unknown in a provisional pass, so "…" stands in its place.
        return m_provisional ? QVariant(QStringLiteral("…")) : QVariant(m_totalPages);
    default:
        return {};
    }
}

QVariant ReportRenderer::aggregateValue(int aggregate)
{
    const Aggregate &state = m_aggregates.at(aggregate);
    const QString &function = m_engine->aggregates().at(aggregate).function;
    // COUNT answers even with no rows. AVG, MIN and MAX give an empty value when the count is 0.
    if (function == QLatin1String("COUNT"))
        return state.count;
    // An exact sum is preferred when one is held; otherwise the double sum is used.
    if (function == QLatin1String("SUM"))
        return state.exact.isValid() ? state.exact.value() : state.sum;
    if (state.count == 0)
        return {};
    // For example, a sum of 10 over 4 rows gives 2.5.
    if (function == QLatin1String("AVG"))
        return state.sum / double(state.count);
    // Any function name not matched above returns the maximum.
    return function == QLatin1String("MIN") ? state.min : state.max;
}
