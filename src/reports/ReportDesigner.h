#pragma once

#include "DesignerModel.h"
#include "ReportRenderer.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

class AppContext;
class DesignerCanvas;
class DesignerProperties;
class QTreeWidget;

// The report designer (frmReportDesigner), modal: the page with its bands, a tool bar to add
// objects and bands, the fields of the datasets the report is given, the properties of what is
// selected, undo and redo, page setup, and 保存. Closing with unsaved changes asks whether to save.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // `fields`: the field names of each dataset alias, for the field list.
    ReportDesigner(AppContext &context, ReportTemplate report, QMap<QString, QStringList> fields,
                   QWidget *parent = nullptr);

    DesignerModel &model() { return m_model; }
    DesignerCanvas *canvas() const { return m_canvas; }

    // Adds an object of that kind to `band` at `at` (millimetres from its corner), or with no band
    // given to the selected band (the first data band, the first band, or a new report title, when
    // none is selected) beside or below what it holds; selects it. An image asks for its picture.
    ObjectRef addObject(ObjectKind kind, int band = -1, QPointF at = {-1, -1});
    // The tool bar's 文本, 直线 ...: with a band or object selected, or no band at all, as
    // addObject; otherwise the object goes where the user next clicks on the page.
    void addOrPlace(ObjectKind kind);
    // As a double-click in the field list: a text object showing the field.
    ObjectRef insertField(const QString &alias, const QString &field);
    // Writes the template; a failure is shown in Chinese and the designer stays open.
    bool save();

    using PageSetupChooser = std::function<bool(PageSetup &page, QWidget *parent)>;
    void setPageSetupChooser(PageSetupChooser chooser) { m_choosePageSetup = std::move(chooser); }
    void pageSetup();

signals:
    void saved();

public slots:
    // Esc, the close box and 关闭: asks first when there are unsaved changes.
    void reject() override;

private:
    void buildToolBar(class QToolBar *toolBar);
    void fillFieldList(const QMap<QString, QStringList> &fields);
    void selectionChanged();
    void updateTitle();
    int targetBand();
    std::optional<ReportObject> newObject(ObjectKind kind);
    void updateActions();

    AppContext &m_context;
    DesignerModel m_model;
    DesignerCanvas *m_canvas = nullptr;
    DesignerProperties *m_properties = nullptr;
    QTreeWidget *m_fields = nullptr;
    PageSetupChooser m_choosePageSetup;
    QList<class QAction *> m_alignActions; // need two selected objects
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
};

// Opens `templateFile` in the designer, modally, with the fields of `datasets` listed. A missing
// file opens an empty A4 page that 保存 creates under that name; a file that is not a template
// opens empty after a message. True when the template was saved.
bool DesignTemplate(AppContext &context, const QString &templateFile, const ReportRenderer::Datasets &datasets,
                    QWidget *parent = nullptr);
