#pragma once

#include "reports/design_model.h"
#include "reports/layout_document.h"

#include <QDialog>
#include <QTreeWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QMimeData;

namespace db {
class ResultSet;
}

namespace reports {

class DesignCanvas;
class DesignDocument;
class PropertyPanel;

// The data panel: the dataset and its fields; a field dragged from here
// onto a band becomes a text bound to it.
class FieldPanel : public QTreeWidget
{
    Q_OBJECT

public:
    FieldPanel(const QString& dataset, const QStringList& fields, QWidget* parent = nullptr);
    // What dragging `items` carries: the first field's name.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

// The report designer: the page canvas, the data panel and the property
// panel, with the toolbar and menus over DesignDocument's edits. Modal;
// saves to the layout file it was opened on.
class ReportDesignerWindow : public QDialog
{
    Q_OBJECT

public:
    // `data` is the open result the report runs on; it must outlive the window.
    ReportDesignerWindow(const LayoutDocument& document, const QString& layoutFile, const db::ResultSet& data,
                         QWidget* parent = nullptr);
    ~ReportDesignerWindow() override;

    DesignDocument& document() { return *document_; }
    DesignCanvas* canvas() const { return canvas_; }
    FieldPanel* fieldPanel() const { return fields_; }
    PropertyPanel* propertyPanel() const { return properties_; }
    // The window's actions by object name ("save", "undo", "insertText",
    // "alignLeft", "addGroupHeader", "preview", ...).
    QAction* action(const QString& name) const;

    // Ctrl+S: writes the layout file in one step; false (and said) when it
    // can't be written, the old file then stays as it was.
    bool save();
    // F5: the report on the open data, in the preview, the designer staying open.
    void preview();
    // Opens the expression editor on a text object.
    void editText(ObjectRef ref);

    // Closing asks first when there are unsaved changes.
    void reject() override;

private:
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& shortcut = {});
    void buildActions();
    void buildMenus();
    void addBandOf(BandKind kind);
    void fillRemoveMenu();
    void updateActions();

    DesignDocument* document_ = nullptr;
    QString layoutFile_;
    const db::ResultSet& data_;
    QStringList fieldNames_;
    DesignCanvas* canvas_ = nullptr;
    FieldPanel* fields_ = nullptr;
    PropertyPanel* properties_ = nullptr;
    QActionGroup* tools_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QMenu* removeBandMenu_ = nullptr;
};

} // namespace reports
