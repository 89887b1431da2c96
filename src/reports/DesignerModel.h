#pragma once

#include "ReportTemplate.h"

#include <QCoreApplication>
#include <QObject>
#include <QRectF>
#include <QUndoStack>

// Where an object sits in a template: its band and its place among the band's objects.
struct ObjectRef
{
    int band = -1;
    int index = -1;
    bool isValid() const { return band >= 0 && index >= 0; }
    bool operator==(const ObjectRef &) const = default;
};

// The template open in the designer and every change made to it. Each change is one undoable
// step; positions and sizes are snapped to the grid and kept inside the band's width, so the
// window only forwards what the mouse and the property panel ask for.
class DesignerModel : public QObject
{
    Q_OBJECT
public:
    explicit DesignerModel(ReportTemplate report = {}, QObject *parent = nullptr);

    const ReportTemplate &report() const { return m_report; }
    QString fileName() const { return m_report.fileName; }
    void setFileName(const QString &fileName) { m_report.fileName = fileName; }
    QUndoStack *undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }

    double grid() const { return m_grid; }
    void setGrid(double mm) { m_grid = mm > 0 ? mm : 1.0; }
    double snap(double mm) const;

    const ReportObject *object(ObjectRef ref) const;

    // The new object's name is made unique when empty or taken; its place is snapped.
    ObjectRef addObject(int band, ReportObject object);
    // A new object at `at` (millimetres from the band's corner), or with none given beside the
    // objects of the band's lowest row, below that row when it is full; the band grows to hold
    // it, so it is seen at its own size. One undo step.
    ObjectRef placeObject(int band, ReportObject object, QPointF at = {-1, -1});
    // Moves the object to (left, top) of `band`, which may be another band; returns where it is now.
    ObjectRef moveObject(ObjectRef ref, int band, double left, double top);
    void resizeObject(ObjectRef ref, const QRectF &geometry);
    // Moves by whole grid steps; repeated nudges of one object undo as one step.
    void nudgeObject(ObjectRef ref, int stepsRight, int stepsDown);
    // Property changes. Consecutive edits of one object's text undo as one step.
    void setObject(ObjectRef ref, const ReportObject &object);
    void removeObject(ObjectRef ref);

    // Several objects at once, each one undo step. Each stays in its own band.
    void moveObjects(const QList<ObjectRef> &refs, double right, double down);
    void removeObjects(QList<ObjectRef> refs);
    // Lines the objects up with the first of them.
    enum class Align { Left, Right, Top, SameWidth };
    void alignObjects(const QList<ObjectRef> &refs, Align how);
    // Copies of the objects pasted into `band` below what it holds, keeping their places to each
    // other, with names of their own; the band grows to hold them. Returns where they are.
    QList<ObjectRef> pasteObjects(int band, const QList<ReportObject> &objects);

    // Inserted where its type prints (a page header above the data, a footer below), with a
    // unique name. Returns its index.
    int addBand(BandType type, const QString &dataset = {});
    // Changes the band's properties; its objects stay.
    void setBand(int index, const Band &band);
    void removeBand(int index);
    void setPage(const PageSetup &page);

    // A field dropped on the page: a text object showing the field, on `band` when it is valid,
    // else on the first band reading that dataset, else on the first data band (one is made when
    // the template has none).
    ObjectRef insertField(const QString &alias, const QString &field, int band = -1, QPointF at = {-1, -1});
    // `[F_x]` on a band that reads the dataset, `[alias."F_x"]` elsewhere.
    static QString fieldText(const QString &alias, const QString &field, const Band &band);

    // Writes to fileName(); marks the model unmodified when it succeeds.
    bool save(QString *error);
    // Writes through a temporary file and a rename; the file it replaces is kept beside it as
    // `<name>.bak`. On failure the old file and its name are left as they were.
    static bool saveTemplate(const ReportTemplate &report, const QString &fileName, QString *error);
    static QString backupName(const QString &fileName) { return fileName + QStringLiteral(".bak"); }

    QString uniqueObjectName(ObjectKind kind) const;
    QString uniqueBandName(BandType type) const;

signals:
    // The template changed: an edit, an undo or a redo.
    void changed();

private:
    friend class TemplateChange;
    void apply(const ReportTemplate &report);
    void change(const QString &text, const ReportTemplate &after, const QString &mergeKey = {});
    void clampToBand(ReportObject &object, const Band &band) const;
    bool isValid(ObjectRef ref) const;

    ReportTemplate m_report;
    QUndoStack m_undo;
    double m_grid = 1.0;
};
