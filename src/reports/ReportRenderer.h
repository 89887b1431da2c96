#pragma once

#include "ExpressionEngine.h"
#include "ReportDataset.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "core/Money.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QMap>

#include <atomic>
#include <functional>

#include <memory>

// Lays a template out over its datasets into pages of primitives. The expressions are compiled
// once, when the renderer is made; render() may then run again (another page setup) without
// compiling anything. Band order: the report header at the top of the first page, the page header
// on every page, then for each master band its header, its rows (group headers and footers on
// key changes, each row followed by its detail bands) and its footer, then the report footer; the
// page footer closes every page. A data band with rows per page starts a new page after that many
// of its rows, with the page header and repeated headers printed again.
class ReportRenderer : private ExpressionContext
{
    Q_DECLARE_TR_FUNCTIONS(ReportRenderer)
public:
    using Datasets = QMap<QString, std::shared_ptr<const ReportDataset>>;

    // Aliases and variable names match without regard to case. `today` is the Date variable.
    ReportRenderer(ReportTemplate report, Datasets datasets, QMap<QString, QVariant> variables = {},
                   QDate today = QDate::currentDate());
    ~ReportRenderer() override;

    ReportPages render();
    ReportPages render(const PageSetup &page);

    const ReportTemplate &reportTemplate() const { return m_template; }

    // What one render may spend: a template must neither freeze nor exhaust the program. Past
    // either limit the render stops, keeps the pages made so far and lists why. Time is looked at
    // before each object and inside expressions, so the render ends soon after its time is up
    // whatever the template does.
    struct Limits
    {
        qint64 milliseconds = 60000;
        qint64 outputBytes = qint64(256) << 20; // the pages' texts and primitives, roughly
    };
    void setLimits(const Limits &limits) { m_limits = limits; }

    // For lists too long to hold their pages: each finished page is handed to `page` (numbered
    // from 0) instead of being kept, and a text of page x of y on a page already handed on comes
    // later through `text`. `stop`, once true, ends the layout with the pages made so far. The
    // pages render() returns then hold nothing but the errors.
    struct PageSink
    {
        std::function<void(ReportPage &&page)> page;
        std::function<void(int page, int primitive, const QString &text, bool error)> text;
        const std::atomic<bool> *stop = nullptr;
    };
    void setPageSink(PageSink sink) { m_sink = std::move(sink); }
    // The layout was ended by the sink's stop.
    bool wasStopped() const { return m_cancelled; }

    // What one object may print, in characters: more is no printout, only work for the measuring
    // and the painting.
    static constexpr qsizetype MaxObjectText = ExpressionEngine::MaxTextLength;
    // Once the pages are made, their page x of y texts may take this much past the time limit.
    static constexpr qint64 ResolveGraceMs = 300;

private:
    enum RefKind { FieldRef = 1, VariableRef, LineRef, PageRef, TotalPagesRef };

    struct Segment
    {
        QString literal;
        int expression = -1; // -1: literal
        QString source;
        QString error; // compile error of this expression
    };
    struct CompiledObject
    {
        QList<Segment> segments;
        QString error; // the text could not be split into segments
        QFont font; // measuring font (can-grow)
        bool usesTotalPages = false;
        Primitive prototype; // what every primitive of the object shares, placed in its band
    };
    struct Group
    {
        int header = -1; // template band indices
        int footer = -1;
        int condition = -1;
        QVariant key;
    };
    struct DataBand
    {
        int band = -1; // template band index
        int dataset = -1; // index into m_datasets; -1 when the alias is not bound
        int parent = -1; // data band index of the master
        QList<int> details;
        int header = -1;
        int footer = -1;
        QList<Group> groups;
        int rowsPerPage = -1; // expression; -1 none
        int masterKeyField = -1; // in the parent's dataset
        int detailKeyField = -1; // in this dataset
        // Rendering state.
        int limit = 0;
        int line = 0;
        int rowsOnPage = 0;
        bool active = false;
        QHash<QString, QList<int>> rowsByKey;
    };
    struct Aggregate
    {
        int dataBand = -1;
        int ownerBand = -1; // template band whose objects show it; decides when it starts again
        double sum = 0;
        double min = 0;
        double max = 0;
        qint64 count = 0;
        // The sum in exact decimal (what SUM gives while every value fits it): amounts add up to
        // the fen, however many lines.
        Money::Sum exact {Money::MaxPlaces};
    };
    struct Deferred
    {
        int page = 0;
        int primitive = 0;
        int band = 0;
        int object = 0;
        int pageNumber = 0;
        QList<int> cursors;
        QList<int> lines;
        QList<Aggregate> aggregates;
    };

    // Compiling (RendererCompile.cpp).
    void compileAll();
    void compileObject(int band, int object);
    int compileExpression(const QString &source, QString *error);
    int scopeOf(int band) const; // the data band whose rows a band's bare names read
    std::optional<Ref> resolve(const QString &alias, const QString &name) override;
    QVariant value(const Ref &ref) override;
    QVariant aggregateValue(int aggregate) override;
    bool beginAggregate(const QString &band, QString *error) override;
    void endAggregate() override;
    bool interrupted() override;
    std::optional<Ref> resolveField(int dataBand, const QString &name) const;
    int dataBandOf(const QString &bandName) const;
    void addError(const QString &objectName, const QString &expression, const QString &message);

    // Layout (ReportRenderer.cpp).
    // A band evaluated onto the end of a page's primitives, from `first` on.
    struct Placed
    {
        qsizetype first = 0;
        double height = 0;
        QList<QPair<int, int>> deferred; // (primitive from `first`, object) of texts that show TotalPages
    };
    Placed evaluateBand(int band, QList<Primitive> &out);
    // `single`, when given, receives the value of a text that is one expression alone.
    QString evaluateText(int band, int object, bool *error, QVariant *single = nullptr);
    bool printBand(int band, bool header = false);
    // Moves what evaluateBand put on the last page to its place there.
    void place(const Placed &placed, int band);
    void newPage();
    void finishPage();
    void printDataBand(int dataBand, const QList<int> &rows);
    QList<int> rowsOf(int dataBand);
    void openGroups(int dataBand, int from, bool firstRow);
    void closeGroups(int dataBand, int from);
    void resetAggregates(int ownerBand);
    void accumulate(int dataBand);
    void resolveDeferred();
    bool overBudget();
    int pagesMade() const { return m_handedOn + int(m_result.pages.size()); }
    void handOnPages(bool all);

    ReportTemplate m_template;
    QList<std::shared_ptr<const ReportDataset>> m_datasets;
    QStringList m_aliases;
    QStringList m_variableNames;
    QVariantList m_variableValues;
    QDate m_today;
    std::unique_ptr<ExpressionEngine> m_engine;

    QList<QList<CompiledObject>> m_objects; // per band, per object
    QList<DataBand> m_dataBands;
    QList<int> m_bandToData; // template band -> data band, -1 when none
    QList<Aggregate> m_aggregates;

    // Compile state.
    int m_compileBand = -1;
    int m_compileObject = -1;
    int m_aggregateScope = -1; // data band while compiling an aggregate's inner expression
    bool m_inAggregate = false;
    bool m_aggregateSearch = false; // no band named: the first data band with the field

    // Render state.
    PageSetup m_page;
    ReportPages m_result;
    QList<ReportError> m_compileErrors;
    QList<int> m_cursors; // current row per dataset
    QList<int> m_activeDataBands; // outermost first, for headers repeated on a new page
    QList<QList<int>> m_aggregatesOf; // per data band, the aggregates that run over it
    QList<Deferred> m_deferred;
    int m_pageNumber = 0;
    int m_totalPages = 0;
    // Set while an object that names the page total is evaluated before the total is known.
    bool m_provisional = false;
    double m_y = 0;
    double m_bottom = 0;
    bool m_pageHasContent = false;
    bool m_startingPage = false; // printing the bands that open a page
    Limits m_limits;
    QElapsedTimer m_clock;
    qint64 m_outputBytes = 0;
    qint64 m_pendingBytes = 0; // of the band being evaluated
    bool m_stopped = false;
    bool m_resolving = false; // page x of y texts after the layout
    bool m_interrupted = false; // by the limits or the stop: what fails after that is no error
    PageSink m_sink;
    int m_handedOn = 0; // pages given to the sink
    bool m_cancelled = false;
};
