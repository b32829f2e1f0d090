/*
 * Builds the modal report designer: a field list that drags field names, the design canvas and a
 * scrolled property panel side by side under two toolbars and a menu bar. Every edit goes through
 * the DesignDocument built from the passed layout, which the canvas and property panel share by
 * reference. Actions are created once as named children of the window and then looked up by object
 * name for the toolbars, the menus and enabling, so they must exist before any of those is built.
 * The document's selection, change and undo-clean signals all lead to updateActions. Saving writes
 * the document to the layout file and marks it saved, and closing asks first when it is modified.
 */
#include "reports/report_designer.h"

#include "db/result_set.h"
#include "reports/design_canvas.h"
#include "reports/design_document.h"
#include "reports/expression_editor.h"
#include "reports/layout_xml.h"
#include "reports/property_panel.h"
#include "reports/report_host.h"
#include "ui/prompter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <tuple>

namespace reports {

namespace {

// Zoom percentages offered in the combo box. Each item carries its percentage as item data, so
// findData(percent) maps a canvas zoom back to an index, and a zoom missing from this list leaves
// the box as it was.
constexpr int kZoomChoices[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// One band-add action: the band kind, the action's object name used by action() and the Bands
// menu, and its untranslated text.
struct BandChoice
{
    BandKind kind;
    const char* name;
    const char* text;
};
// Entries appear in the Bands menu in this order. The two group bands end in "..." because
// addBandOf asks for a field for them.
constexpr BandChoice kBandChoices[] = {
    {BandKind::ReportTitle, "addReportTitle", "Report title"},
    {BandKind::PageHeader, "addPageHeader", "Page header"},
    {BandKind::GroupHeader, "addGroupHeader", "Group header..."},
    {BandKind::MasterData, "addMasterData", "Master data"},
    {BandKind::GroupFooter, "addGroupFooter", "Group footer..."},
    {BandKind::PageFooter, "addPageFooter", "Page footer"},
    {BandKind::ReportSummary, "addReportSummary", "Report summary"},
};

} // namespace

// Gives the tree one top item for the dataset with one child per field; DragOnly lets fields be
// dragged out but nothing dropped in.
FieldPanel::FieldPanel(const QString& dataset, const QStringList& fields, QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FieldPanel"));
    setHeaderLabel(tr("Data"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    auto* top = new QTreeWidgetItem(this, {dataset});
    // The dataset row is only enabled, so it can't be selected or dragged; mimeData also skips
    // items without a parent.
    top->setFlags(Qt::ItemIsEnabled);
    for (const QString& field : fields) {
        auto* item = new QTreeWidgetItem(top, {field});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    expandAll();
}

QStringList FieldPanel::mimeTypes() const
{
    return {QString::fromLatin1(kFieldMimeType)};
}

// Only items with a parent are fields. The first one found gives the payload, as UTF-8 under the
// field MIME type and as plain text; with no field among `items` it returns nullptr and no drag
// starts.
QMimeData* FieldPanel::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    for (QTreeWidgetItem* item : items) {
        if (item->parent()) {
            auto* data = new QMimeData;
            data->setData(QString::fromLatin1(kFieldMimeType), item->text(0).toUtf8());
            data->setText(item->text(0));
            return data;
        }
    }
    return nullptr;
}

ReportDesignerWindow::ReportDesignerWindow(const LayoutDocument& document, const QString& layoutFile,
                                           const db::ResultSet& data, QWidget* parent)
    : QDialog(parent), document_(new DesignDocument(document, this)), layoutFile_(layoutFile), data_(data),
      fieldNames_(data.fieldNames())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setModal(true);
    setWindowTitle(tr("Report design - %1").arg(QFileInfo(layoutFile).completeBaseName()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1180, 760);

    // Canvas and property panel both edit the same DesignDocument, so a change from either shows
    // in the other.
    canvas_ = new DesignCanvas(*document_, this);
    fields_ = new FieldPanel(document.dataset, fieldNames_, this);
    properties_ = new PropertyPanel(*document_, this);
    auto* propertyScroll = new QScrollArea(this);
    propertyScroll->setWidget(properties_);
    propertyScroll->setWidgetResizable(true);

    // buildActions must come before buildMenus and the toolbar loops, which fetch actions by name;
    // the layout exists before buildMenus because buildMenus calls layout()->setMenuBar.
    buildActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("designerToolbar"));
    // An empty string stands for a separator; `*name` tests its first character.
    for (const char* name : {"save", "preview", "", "undo", "redo", "", "cut", "copy", "paste", "delete", "",
                             "select", "insertText", "insertLine", "insertRectangle", "insertPicture"}) {
        if (*name)
            toolbar->addAction(action(QString::fromLatin1(name)));
        else
            toolbar->addSeparator();
    }
    // A second row for the grid, alignment and zoom.
    auto* arrange = new QToolBar(this);
    arrange->setObjectName(QStringLiteral("arrangeToolbar"));
    for (const char* name :
         {"grid", "", "alignLeft", "alignRight", "alignTop", "alignBottom", "sameWidth", "sameHeight", ""}) {
        if (*name)
            arrange->addAction(action(QString::fromLatin1(name)));
        else
            arrange->addSeparator();
    }
    zoomBox_ = new QComboBox(arrange);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    for (int percent : kZoomChoices)
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    arrange->addWidget(zoomBox_);
    layout->addWidget(toolbar);
    layout->addWidget(arrange);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(fields_);
    splitter->addWidget(canvas_);
    splitter->addWidget(propertyScroll);
    // Only the canvas (index 1) takes extra width when the window grows; 160/720/360 are the
    // starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 720, 360});
    layout->addWidget(splitter, 1);

    // activated fires only on a user choice, not on setCurrentIndex, so the sync back from
    // zoomChanged below cannot loop into setZoomPercent again.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { canvas_->setZoomPercent(zoomBox_->itemData(index).toInt()); });
    connect(canvas_, &DesignCanvas::zoomChanged, this, [this](int percent) {
        const int index = zoomBox_->findData(percent);
        if (index >= 0)
            zoomBox_->setCurrentIndex(index);
    });
    // Starting sync; when the canvas's zoom is not in the list, findData gives -1 and the box
    // shows no entry.
    zoomBox_->setCurrentIndex(zoomBox_->findData(canvas_->zoomPercent()));
    connect(canvas_, &DesignCanvas::editTextRequested, this, &ReportDesignerWindow::editText);
    // Only the check mark moves back to Select here: setChecked emits toggled, not triggered, so
    // the tool's setTool connection does not run.
    connect(canvas_, &DesignCanvas::toolUsed, this,
            [this] { action(QStringLiteral("select"))->setChecked(true); });
    connect(document_, &DesignDocument::selectionChanged, this, &ReportDesignerWindow::updateActions);
    connect(document_, &DesignDocument::changed, this, &ReportDesignerWindow::updateActions);
    // cleanChanged also refreshes the actions after a save marks the stack clean.
    connect(&document_->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesignerWindow::updateActions);
    updateActions();
    canvas_->setFocus();
}

ReportDesignerWindow::~ReportDesignerWindow()
{
    // The document and its undo stack go with the window's children, after
    // this window has stopped being one; the stack says "clean" once more
    // while it is destroyed.
    disconnect(&document_->undoStack(), nullptr, this, nullptr);
    disconnect(document_, nullptr, this, nullptr);
}

// Makes a named action owned by the window; with a shortcut, the tooltip reads for example "Save
// (Ctrl+S)" in the platform's native key text.
QAction* ReportDesignerWindow::makeAction(const QString& name, const QString& text,
                                          const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
    }
    // Shortcuts work anywhere in the window, the canvas included.
    action->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window itself makes its shortcut active whether or not it is on a
    // toolbar or menu.
    QWidget::addAction(action);
    return action;
}

// Looks only at direct children, so actions owned by a menu, such as Close or the Remove band
// entries, are not found; an unknown name gives nullptr.
QAction* ReportDesignerWindow::action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void ReportDesignerWindow::buildActions()
{
    DesignDocument& doc = *document_;
    connect(makeAction(QStringLiteral("save"), tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &ReportDesignerWindow::save);
    connect(makeAction(QStringLiteral("preview"), tr("Preview"), QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, &ReportDesignerWindow::preview);
    QAction* undo = makeAction(QStringLiteral("undo"), tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, &doc.undoStack(), &QUndoStack::undo);
    QAction* redo = makeAction(QStringLiteral("redo"), tr("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // setShortcuts replaces the single shortcut given to makeAction, adding Ctrl+Shift+Z; the
    // tooltip still shows only Ctrl+Y.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo, &QAction::triggered, &doc.undoStack(), &QUndoStack::redo);
    connect(makeAction(QStringLiteral("cut"), tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X)),
            &QAction::triggered, this, [this] {
                // The clipboard takes ownership of the copied MIME data; the selection is copied
                // before it is deleted.
                QApplication::clipboard()->setMimeData(document_->copySelection());
                document_->deleteSelection();
            });
    connect(makeAction(QStringLiteral("copy"), tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this,
            [this] { QApplication::clipboard()->setMimeData(document_->copySelection()); });
    connect(makeAction(QStringLiteral("paste"), tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, this, [this] { document_->paste(QApplication::clipboard()->mimeData()); });
    connect(makeAction(QStringLiteral("delete"), tr("Delete"), QKeySequence(Qt::Key_Delete)),
            &QAction::triggered, this, [this] { document_->deleteSelection(); });

    // A QActionGroup is exclusive by default, so checking one tool unchecks the others.
    tools_ = new QActionGroup(this);
    const std::pair<const char*, DesignCanvas::Tool> tools[] = {
        {"select", DesignCanvas::Tool::Select},
        {"insertText", DesignCanvas::Tool::Text},
        {"insertLine", DesignCanvas::Tool::Line},
        {"insertRectangle", DesignCanvas::Tool::Rectangle},
        {"insertPicture", DesignCanvas::Tool::Picture}};
    // Texts match `tools` by index; both arrays hold five entries.
    const char* const toolTexts[] = {"Select", "Text", "Line", "Rectangle", "Picture"};
    for (size_t i = 0; i < std::size(tools); ++i) {
        QAction* tool = makeAction(QString::fromLatin1(tools[i].first), tr(toolTexts[i]));
        tool->setCheckable(true);
        tools_->addAction(tool);
        // Each tool's kind is captured by value, so every action sets its own tool when triggered.
        connect(tool, &QAction::triggered, this, [this, kind = tools[i].second] { canvas_->setTool(kind); });
    }
    action(QStringLiteral("select"))->setChecked(true);

    QAction* grid = makeAction(QStringLiteral("grid"), tr("Snap to grid"));
    grid->setCheckable(true);
    grid->setChecked(doc.grid().snap);
    // The snap flag is written straight into the document's grid settings, and the viewport
    // repaints so the grid drawing follows.
    connect(grid, &QAction::toggled, this, [this](bool on) {
        document_->grid().snap = on;
        canvas_->viewport()->update();
    });

    const std::tuple<const char*, const char*, Alignment> alignments[] = {
        {"alignLeft", "Align left", Alignment::Left},
        {"alignRight", "Align right", Alignment::Right},
        {"alignTop", "Align top", Alignment::Top},
        {"alignBottom", "Align bottom", Alignment::Bottom},
        {"sameWidth", "Same width", Alignment::SameWidth},
        {"sameHeight", "Same height", Alignment::SameHeight}};
    // These actions are enabled only when two or more objects are selected (see updateActions).
    for (const auto& [name, text, alignment] : alignments) {
        connect(makeAction(QString::fromLatin1(name), tr(text)), &QAction::triggered, this,
                [this, alignment] { document_->alignSelection(alignment); });
    }
    for (const BandChoice& choice : kBandChoices) {
        connect(makeAction(QString::fromLatin1(choice.name), tr(choice.text)), &QAction::triggered, this,
                [this, kind = choice.kind] { addBandOf(kind); });
    }
}

void ReportDesignerWindow::buildMenus()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(tr("&File"));
    file->addAction(action(QStringLiteral("save")));
    file->addAction(action(QStringLiteral("preview")));
    file->addSeparator();
    // Close goes through reject, so unsaved changes are asked about.
    file->addAction(tr("Close"), this, &ReportDesignerWindow::reject);
    QMenu* edit = bar->addMenu(tr("&Edit"));
    for (const char* name : {"undo", "redo", "", "cut", "copy", "paste", "delete", "", "alignLeft",
                             "alignRight", "alignTop", "alignBottom", "sameWidth", "sameHeight"}) {
        if (*name)
            edit->addAction(action(QString::fromLatin1(name)));
        else
            edit->addSeparator();
    }
    QMenu* bands = bar->addMenu(tr("&Bands"));
    bands->setObjectName(QStringLiteral("bandsMenu"));
    for (const BandChoice& choice : kBandChoices)
        bands->addAction(action(QString::fromLatin1(choice.name)));
    bands->addSeparator();
    // Rebuilt on every aboutToShow so it lists the bands as they are at that moment; the call
    // below fills it once at start.
    removeBandMenu_ = bands->addMenu(tr("Remove band"));
    removeBandMenu_->setObjectName(QStringLiteral("removeBandMenu"));
    connect(removeBandMenu_, &QMenu::aboutToShow, this, &ReportDesignerWindow::fillRemoveMenu);
    fillRemoveMenu();
    layout()->setMenuBar(bar);
}

void ReportDesignerWindow::fillRemoveMenu()
{
    // clear() deletes the previous entries; each new entry captures its BandId by value.
    removeBandMenu_->clear();
    const LayoutDocument& doc = document_->document();
    for (const BandId& id : bandsInOrder(doc)) {
        removeBandMenu_->addAction(bandTitle(doc, id), this, [this, id] { document_->removeBand(id); });
    }
}

void ReportDesignerWindow::addBandOf(BandKind kind)
{
    QString field;
    // Group bands need a field: the prompt suggests the first field name, or an empty text when
    // the data has no fields. Cancelling ends without a change.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
        const std::optional<QString> answer = ui::prompter().textInput(
            tr("Group by field"), fieldNames_.isEmpty() ? QString() : fieldNames_.front());
        if (!answer)
            return;
        // The answer is trimmed and must equal a field name exactly, e.g. " Amount " becomes
        // "Amount" and is accepted only if "Amount" is a field.
        field = answer->trimmed();
        if (!fieldNames_.contains(field)) {
            ui::prompter().error(tr("The data has no field \"%1\".").arg(field));
            return;
        }
    }
    // addBand returns false when the report already has that band.
    if (!document_->addBand(kind, field))
        ui::prompter().information(tr("The report has this band already."));
}

void ReportDesignerWindow::updateActions()
{
    // Cut, copy and delete need one selected object; alignment needs at least two, e.g. one
    // selected object enables Cut but disables Align left.
    const bool selected = !document_->selection().empty();
    const bool several = document_->selection().size() > 1;
    for (const char* name : {"cut", "copy", "delete"})
        action(QString::fromLatin1(name))->setEnabled(selected);
    for (const char* name : {"alignLeft", "alignRight", "alignTop", "alignBottom", "sameWidth", "sameHeight"})
        action(QString::fromLatin1(name))->setEnabled(several);
    action(QStringLiteral("undo"))->setEnabled(document_->undoStack().canUndo());
    action(QStringLiteral("redo"))->setEnabled(document_->undoStack().canRedo());
}

bool ReportDesignerWindow::save()
{
    // On failure the document is not marked saved and false is returned, so reject keeps the
    // designer open.
    if (!saveLayoutFile(layoutFile_, document_->document())) {
        ui::prompter().error(
            tr("Can't save the report layout to \"%1\"!").arg(QDir::toNativeSeparators(layoutFile_)));
        return false;
    }
    document_->markSaved();
    return true;
}

void ReportDesignerWindow::preview()
{
    ReportPreviewWindow window(this);
    window.setWindowTitle(tr("Preview - %1").arg(QFileInfo(layoutFile_).completeBaseName()));
    // Previews the document in memory, unsaved edits included, on the same result; the layout
    // file's folder is passed along.
    window.setReport(document_->document(), data_, QFileInfo(layoutFile_).absolutePath());
    window.exec();
}

void ReportDesignerWindow::editText(ObjectRef ref)
{
    const ReportObject* object = findObject(document_->document(), ref);
    // Unknown references and non-text objects are ignored.
    if (!object || object->kind != ObjectKind::Text)
        return;
    ExpressionEditor editor(object->text, document_->document().dataset, fieldNames_, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The object is made the selection before setProperty, which receives only a label and an edit
    // function, not the reference.
    document_->select({ref});
    const QString text = editor.text();
    document_->setProperty(tr("Text"), [text](ReportObject& o) { o.text = text; });
}

void ReportDesignerWindow::reject()
{
    // Yes saves and stays open when saving fails; No closes without saving; Cancel keeps the
    // designer open. Esc also reaches reject.
    if (document_->isModified()) {
        switch (ui::prompter().askYesNoCancel(tr("Save changes to the report layout?"))) {
        case ui::YesNoCancel::Yes:
            if (!save())
                return;
            break;
        case ui::YesNoCancel::No:
            break;
        case ui::YesNoCancel::Cancel:
            return;
        }
    }
    QDialog::reject();
}

} // namespace reports
