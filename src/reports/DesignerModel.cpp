/*
 * Holds the report template being designed and makes every edit an undoable step. Each editing
 * method validates its input, builds a full copy of the template with the change, snaps it to the
 * grid and keeps objects inside their band and the printable width with clampToBand. It then hands
 * the copy to change(), which pushes a TemplateChange. QUndoStack runs the command's redo at once,
 * so apply() replaces the template and emits changed() before the method returns. That is why
 * methods can read m_report right after change() to work out the reference they return. Compound
 * edits are wrapped in undo macros so they undo as one step.
 */
#include "DesignerModel.h"

#include "TemplateJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

// One step of the undo history: the whole template before and after. Templates are small and
// share their pictures, so a copy per step costs little and every kind of change undoes alike.
class TemplateChange final : public QUndoCommand
{
public:
    TemplateChange(DesignerModel &model, const QString &text, ReportTemplate before, ReportTemplate after,
                   QString mergeKey)
        : QUndoCommand(text)
        , m_model(model)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_mergeKey(std::move(mergeKey))
    {
    }

    void undo() override { m_model.apply(m_before); }
    void redo() override { m_model.apply(m_after); }
    // Every mergeable command shares id 1, so QUndoStack offers each new one to the command below
    // it. mergeWith then merges only when the keys match, and commands with an empty key never
    // merge.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const TemplateChange *>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        // The merged step keeps the oldest "before" and takes the newest "after". Three nudges of
        // one object therefore undo in a single step, back to where the first one started.
        m_after = next->m_after;
        return true;
    }

private:
    DesignerModel &m_model;
    ReportTemplate m_before;
    ReportTemplate m_after;
    QString m_mergeKey;
};

namespace {

QString objectPrefix(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return QStringLiteral("Memo");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Rectangle:
        return QStringLiteral("Rect");
    case ObjectKind::Image:
        return QStringLiteral("Picture");
    case ObjectKind::CheckBox:
        return QStringLiteral("CheckBox");
    }
    return QStringLiteral("Object");
}

bool isDataBand(BandType type)
{
    return type == BandType::MasterData || type == BandType::DetailData;
}

} // namespace

DesignerModel::DesignerModel(ReportTemplate report, QObject *parent)
    : QObject(parent)
    , m_report(std::move(report))
{
}

double DesignerModel::snap(double mm) const
{
    // Rounds to the nearest multiple of the grid, with halves away from zero. With a grid of 2,
    // 4.9 becomes 2.45, then 2, then 4.
    return std::round(mm / m_grid) * m_grid;
}

bool DesignerModel::isValid(ObjectRef ref) const
{
    return ref.band >= 0 && ref.band < m_report.bands.size() && ref.index >= 0
        && ref.index < m_report.bands[ref.band].objects.size();
}

const ReportObject *DesignerModel::object(ObjectRef ref) const
{
    return isValid(ref) ? &m_report.bands[ref.band].objects[ref.index] : nullptr;
}

void DesignerModel::apply(const ReportTemplate &report)
{
    // Undo and redo swap the whole template, but keep the current file name, so undoing past a
    // save-as does not point the model back at the old file.
    const QString fileName = m_report.fileName; // the file is not part of the history
    m_report = report;
    m_report.fileName = fileName;
    emit changed();
}

void DesignerModel::change(const QString &text, const ReportTemplate &after, const QString &mergeKey)
{
    // An edit that changes nothing pushes no step, so the history never gets empty entries and the
    // clean state is kept.
    if (after == m_report)
        return;
    m_undo.push(new TemplateChange(*this, text, m_report, after, mergeKey));
}

void DesignerModel::clampToBand(ReportObject &object, const Band &band) const
{
    const double width = m_report.page.printableWidth();
    if (object.kind != ObjectKind::Line) {
        // Objects other than lines are at least one grid step in each direction and no wider than
        // the printable width.
        object.width = std::clamp(object.width, m_grid, width);
        object.height = std::max(object.height, m_grid);
    }
    // Negative line extents count as 0 here, so a line keeps its start inside the band. For
    // example, with a printable width of 190, an object 50 wide placed at left 160 moves back to
    // 140. An object taller than its band is pinned at top 0.
    object.left = std::clamp(object.left, 0.0, std::max(0.0, width - std::max(0.0, object.width)));
    object.top = std::clamp(object.top, 0.0, std::max(0.0, band.height - std::max(0.0, object.height)));
}

QString DesignerModel::uniqueObjectName(ObjectKind kind) const
{
    const QString prefix = objectPrefix(kind);
    // Takes the lowest free number, so gaps are reused: with Memo1 and Memo3 taken, the result is
    // Memo2.
    for (int number = 1;; ++number) {
        const QString name = prefix + QString::number(number);
        if (!m_report.findObject(name))
            return name;
    }
}

QString DesignerModel::uniqueBandName(BandType type) const
{
    QString prefix = bandTypeName(type);
    prefix[0] = prefix[0].toUpper();
    for (int number = 1;; ++number) {
        const QString name = prefix + QString::number(number);
        if (!m_report.findBand(name))
            return name;
    }
}

ObjectRef DesignerModel::addObject(int band, ReportObject object)
{
    if (band < 0 || band >= m_report.bands.size())
        return {};
    // A missing or already used name is replaced, which keeps object names unique across the whole
    // template.
    if (object.name.isEmpty() || m_report.findObject(object.name))
        object.name = uniqueObjectName(object.kind);
    object.left = snap(object.left);
    object.top = snap(object.top);
    object.width = snap(object.width);
    object.height = snap(object.height);
    ReportTemplate after = m_report;
    clampToBand(object, after.bands[band]);
    after.bands[band].objects.append(object);
    change(tr("添加 %1").arg(object.name), after);
    // m_report already holds the new object here, because the push applied it, so the last index
    // is the new one.
    return {band, int(m_report.bands[band].objects.size()) - 1};
}

ObjectRef DesignerModel::placeObject(int band, ReportObject object, QPointF at)
{
    if (band < 0 || band >= m_report.bands.size())
        return {};
    const Band target = m_report.bands[band];
    // A non-negative x means an explicit drop point. A negative x asks for the next free spot.
    if (at.x() >= 0) {
        object.left = at.x();
        object.top = std::max(0.0, at.y());
    } else {
        double rowTop = 0;
        double bottom = 0;
        // The "last row" is the objects with the greatest top. The new object goes right of the
        // rightmost of them, or at the left edge below every object when it would pass the
        // printable width. For example, with objects at (0,0) and (0,6), both 30 wide and 6 high,
        // the new one lands at left 30, top 6. In an empty band it lands at (0,0).
        for (const ReportObject &other : target.objects) {
            rowTop = std::max(rowTop, other.top);
            bottom = std::max(bottom, other.top + std::max(0.0, other.height));
        }
        object.left = 0;
        object.top = rowTop;
        for (const ReportObject &other : target.objects)
            if (std::abs(other.top - rowTop) < 0.01)
                object.left = std::max(object.left, other.left + std::max(0.0, other.width));
        if (object.left + object.width > m_report.page.printableWidth()) {
            object.left = 0;
            object.top = bottom;
        }
    }
    m_undo.beginMacro(tr("添加对象"));
    // The band is grown before the object is added, so clampToBand in addObject sees room for it.
    // Both steps share one macro and undo together.
    const double needed = snap(object.top) + snap(std::max(0.0, object.height));
    if (target.height < needed) {
        Band grown = target;
        grown.height = needed;
        setBand(band, grown);
    }
    const ObjectRef ref = addObject(band, object);
    m_undo.endMacro();
    return ref;
}

ObjectRef DesignerModel::moveObject(ObjectRef ref, int band, double left, double top)
{
    if (!isValid(ref))
        return {};
    // A band out of range means the object stays in its own band.
    if (band < 0 || band >= m_report.bands.size())
        band = ref.band;
    ReportTemplate after = m_report;
    ReportObject object = after.bands[ref.band].objects.takeAt(ref.index);
    object.left = snap(left);
    object.top = snap(top);
    clampToBand(object, after.bands[band]);
    ObjectRef result {band, ref.index};
    // In the same band the object keeps its index and so its place in the drawing order. Moved to
    // another band, it goes to the end of that band's list.
    if (band == ref.band) {
        after.bands[band].objects.insert(ref.index, object);
    } else {
        after.bands[band].objects.append(object);
        result.index = int(after.bands[band].objects.size()) - 1;
    }
    change(tr("移动 %1").arg(object.name), after);
    return result;
}

void DesignerModel::resizeObject(ObjectRef ref, const QRectF &geometry)
{
    if (!isValid(ref))
        return;
    ReportTemplate after = m_report;
    ReportObject &object = after.bands[ref.band].objects[ref.index];
    object.left = snap(geometry.left());
    object.top = snap(geometry.top());
    object.width = snap(geometry.width());
    object.height = snap(geometry.height());
    clampToBand(object, after.bands[ref.band]);
    change(tr("改变 %1 的大小").arg(object.name), after);
}

void DesignerModel::nudgeObject(ObjectRef ref, int stepsRight, int stepsDown)
{
    if (!isValid(ref))
        return;
    ReportTemplate after = m_report;
    ReportObject &object = after.bands[ref.band].objects[ref.index];
    object.left = snap(object.left + stepsRight * m_grid);
    object.top = snap(object.top + stepsDown * m_grid);
    clampToBand(object, after.bands[ref.band]);
    // The key names the band and the index, so repeated arrow-key nudges of the same object merge
    // into one undo step.
    change(tr("移动 %1").arg(object.name), after, QStringLiteral("nudge %1 %2").arg(ref.band).arg(ref.index));
}

void DesignerModel::setObject(ObjectRef ref, const ReportObject &object)
{
    if (!isValid(ref))
        return;
    ReportTemplate after = m_report;
    ReportObject &target = after.bands[ref.band].objects[ref.index];
    // Compares the new object with the old one apart from the text. When only the text differs,
    // the key below lets successive edits of that text merge.
    const bool onlyText = [&] {
        ReportObject other = object;
        other.text = target.text;
        return other == target;
    }();
    target = object;
    // A blank name, or one already used by another object, is replaced by the old name.
    if (target.name.trimmed().isEmpty()
        || (target.name != m_report.bands[ref.band].objects[ref.index].name && m_report.findObject(target.name)))
        target.name = m_report.bands[ref.band].objects[ref.index].name; // names stay unique
    clampToBand(target, after.bands[ref.band]);
    change(tr("修改 %1").arg(target.name), after,
           onlyText ? QStringLiteral("text %1 %2").arg(ref.band).arg(ref.index) : QString());
}

void DesignerModel::removeObject(ObjectRef ref)
{
    if (!isValid(ref))
        return;
    ReportTemplate after = m_report;
    const ReportObject object = after.bands[ref.band].objects.takeAt(ref.index);
    change(tr("删除 %1").arg(object.name), after);
}

void DesignerModel::moveObjects(const QList<ObjectRef> &refs, double right, double down)
{
    ReportTemplate after = m_report;
    // References that are not valid are skipped. When clamping leaves everything where it was, no
    // step is pushed.
    for (const ObjectRef ref : refs) {
        if (!isValid(ref))
            continue;
        ReportObject &object = after.bands[ref.band].objects[ref.index];
        object.left = snap(object.left + right);
        object.top = snap(object.top + down);
        clampToBand(object, after.bands[ref.band]);
    }
    if (!(after == m_report))
        change(tr("移动 %1 个对象").arg(refs.size()), after);
}

void DesignerModel::removeObjects(QList<ObjectRef> refs)
{
    // From the back, so the places of the others stay right.
    std::sort(refs.begin(), refs.end(),
              [](ObjectRef a, ObjectRef b) { return a.band != b.band ? a.band > b.band : a.index > b.index; });
    ReportTemplate after = m_report;
    for (const ObjectRef ref : std::as_const(refs))
        if (isValid(ref))
            after.bands[ref.band].objects.removeAt(ref.index);
    if (!(after == m_report))
        change(tr("删除 %1 个对象").arg(refs.size()), after);
}

void DesignerModel::alignObjects(const QList<ObjectRef> &refs, Align how)
{
    // The first reference is the model the others are aligned to, so at least two are needed.
    if (refs.size() < 2 || !isValid(refs.constFirst()))
        return;
    const ReportObject first = *object(refs.constFirst());
    ReportTemplate after = m_report;
    for (const ObjectRef ref : refs) {
        if (!isValid(ref))
            continue;
        ReportObject &target = after.bands[ref.band].objects[ref.index];
        switch (how) {
        case Align::Left:
            target.left = first.left;
            break;
        case Align::Right:
            // Lines up right edges. With the first at left 10 and 40 wide, its right edge is at
            // 50, so a target 20 wide moves to left 30.
            target.left = first.left + first.width - target.width;
            break;
        case Align::Top:
            target.top = first.top;
            break;
        case Align::SameWidth:
            target.width = first.width;
            break;
        }
        clampToBand(target, after.bands[ref.band]);
    }
    if (!(after == m_report))
        change(tr("对齐 %1 个对象").arg(refs.size()), after);
}

QList<ObjectRef> DesignerModel::pasteObjects(int band, const QList<ReportObject> &objects)
{
    if (band < 0 || band >= m_report.bands.size() || objects.isEmpty())
        return {};
    ReportTemplate after = m_report;
    Band &target = after.bands[band];
    // Pasted objects are stacked below the lowest existing object and keep their vertical spacing.
    // For example, with that bottom at 12 and pasted tops of 3 and 9, they land at 12 and 18. Only
    // the top is snapped; the left is kept as copied.
    double bottom = 0;
    for (const ReportObject &other : std::as_const(target.objects))
        bottom = std::max(bottom, other.top + std::max(0.0, other.height));
    double top = objects.constFirst().top;
    for (const ReportObject &object : objects)
        top = std::min(top, object.top);
    QList<ObjectRef> result;
    for (ReportObject object : objects) {
        object.top = snap(object.top - top + bottom);
        object.name.clear();
        // Unique among the objects pasted so far, too.
        const QString prefix = uniqueObjectName(object.kind);
        object.name = prefix;
        for (int n = 1; after.findObject(object.name); ++n)
            object.name = prefix + u'_' + QString::number(n);
        // The band grows to hold each pasted object before clamping, so none is pushed back up
        // into the others.
        target.height = std::max(target.height, object.top + std::max(0.0, object.height));
        clampToBand(object, target);
        target.objects.append(object);
        result.append({band, int(target.objects.size()) - 1});
    }
    change(tr("粘贴 %1 个对象").arg(objects.size()), after);
    return result;
}

int DesignerModel::addBand(BandType type, const QString &dataset)
{
    Band band;
    band.type = type;
    band.name = uniqueBandName(type);
    band.height = type == BandType::MasterData || type == BandType::DetailData ? 6 : 10;
    if (isDataBand(type))
        band.dataset = dataset;
    int position = 0;
    // Inserts after the last band whose type is not greater than the new one, so bands stay in the
    // order of BandType and a new band follows the others of its type.
    for (int i = 0; i < m_report.bands.size(); ++i)
        if (m_report.bands[i].type <= type)
            position = i + 1;
    ReportTemplate after = m_report;
    after.bands.insert(position, band);
    change(tr("添加 %1").arg(band.name), after);
    return position;
}

void DesignerModel::setBand(int index, const Band &band)
{
    if (index < 0 || index >= m_report.bands.size())
        return;
    ReportTemplate after = m_report;
    Band &target = after.bands[index];
    // The band's objects are kept whatever the given band holds. Only its settings change, and the
    // objects are then clamped to its new height.
    const QList<ReportObject> objects = target.objects;
    const QString oldName = target.name;
    target = band;
    target.objects = objects;
    target.height = std::max(band.height, m_grid);
    if (target.name.trimmed().isEmpty() || (target.name != oldName && m_report.findBand(target.name)))
        target.name = oldName;
    for (ReportObject &object : target.objects)
        clampToBand(object, target);
    change(tr("修改 %1").arg(target.name), after);
}

void DesignerModel::removeBand(int index)
{
    if (index < 0 || index >= m_report.bands.size())
        return;
    ReportTemplate after = m_report;
    const Band band = after.bands.takeAt(index);
    change(tr("删除 %1").arg(band.name), after);
}

void DesignerModel::setPage(const PageSetup &page)
{
    // A page with no printable area is refused outright, because it would leave clampToBand no
    // room.
    if (page.printableWidth() <= 0 || page.printableHeight() <= 0)
        return;
    ReportTemplate after = m_report;
    after.page = page;
    for (Band &band : after.bands)
        for (ReportObject &object : band.objects)
            clampToBand(object, band);
    change(tr("页面设置"), after);
}

QString DesignerModel::fieldText(const QString &alias, const QString &field, const Band &band)
{
    // Inside a data band bound to the same dataset, case ignored, the short form is used. For
    // example, alias Orders and field Total give [Total] there, and [Orders."Total"] elsewhere.
    if (isDataBand(band.type) && band.dataset.compare(alias, Qt::CaseInsensitive) == 0)
        return u'[' + field + u']';
    return QStringLiteral("[%1.\"%2\"]").arg(alias, field);
}

ObjectRef DesignerModel::insertField(const QString &alias, const QString &field, int band, QPointF at)
{
    // Without a valid band, the first data band bound to the alias is chosen, then any data band,
    // and finally a new master data band bound to the alias.
    if (band < 0 || band >= m_report.bands.size()) {
        band = -1;
        for (int i = 0; i < m_report.bands.size() && band < 0; ++i)
            if (isDataBand(m_report.bands[i].type)
                && m_report.bands[i].dataset.compare(alias, Qt::CaseInsensitive) == 0)
                band = i;
        for (int i = 0; i < m_report.bands.size() && band < 0; ++i)
            if (isDataBand(m_report.bands[i].type))
                band = i;
    }
    // Adding a band and placing the field happen in one macro, so a single undo removes both.
    // placeObject's own macro nests inside it.
    m_undo.beginMacro(tr("插入字段 %1").arg(field));
    if (band < 0)
        band = addBand(BandType::MasterData, alias);
    ReportObject object;
    object.kind = ObjectKind::Text;
    object.text = fieldText(alias, field, m_report.bands[band]);
    object.width = 30;
    object.height = 6;
    const ObjectRef ref = placeObject(band, object, at);
    m_undo.endMacro();
    return ref;
}

bool DesignerModel::save(QString *error)
{
    if (!saveTemplate(m_report, m_report.fileName, error))
        return false;
    // Marks the undo stack clean, so the history knows the template matches the file on disk.
    m_undo.setClean();
    return true;
}

bool DesignerModel::saveTemplate(const ReportTemplate &report, const QString &fileName, QString *error)
{
    const QString shown = QFileInfo(fileName).fileName();
    if (fileName.isEmpty()) {
        *error = tr("报表模板没有文件名，无法保存。");
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = tr("无法保存报表模板 %1：无法建立文件夹 %2。").arg(shown, QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile file(fileName);
    // Without direct-write fallback, commit fails instead of overwriting the file in place when a
    // temporary file cannot be used.
    file.setDirectWriteFallback(false); // never write over the old file in place
    if (!file.open(QIODevice::WriteOnly)) {
        *error = tr("无法保存报表模板 %1：%2").arg(shown, file.errorString());
        return false;
    }
    file.write(TemplateJson::toJson(report));
    // The backup is made after the new content is written to the temporary file but before it
    // replaces the template. When the backup fails, the writing is cancelled and the old file
    // stays as it was.
    if (QFile::exists(fileName)) {
        // A copy, not a rename: the template keeps its name until the new one replaces it.
        const QString backup = backupName(fileName);
        if ((QFileInfo::exists(backup) && !QFile::remove(backup)) || !QFile::copy(fileName, backup)) {
            file.cancelWriting();
            *error = tr("无法保存报表模板 %1：不能保留原模板的备份 %2，原模板未改动。")
                         .arg(shown, QFileInfo(backup).fileName());
            return false;
        }
    }
    if (!file.commit()) {
        *error = tr("无法保存报表模板 %1：%2").arg(shown, file.errorString());
        return false;
    }
    return true;
}
