/*
 * Shows a table's fields and keys in a read-only grid and offers the structure commands through a
 * left-click menu. StructureModel turns the TableStructure that TableStructureCommands::load reads
 * into rows: the fixed columns, then one check column per key in structure.keys, then Extra. An
 * event filter on the cell and header viewports records where the left button went down, and the
 * release opens a menu chosen from that record. Each action hands the recorded field, cell text or
 * header key to a command, and a command that reports a change leads to LoadStructure, which
 * clears the record, replaces the model and sizes the columns again.
 */
#include "admin/table_structure_window.h"

#include "grid/grid_print.h"
#include "tables/field_dialog.h"
#include "tables/field_picker.h"
#include "tables/table_services.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/icons.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

namespace {

constexpr QSize kWindowSize(640, 420);
constexpr int kRowHeight = 20;
constexpr int kComplexKeyWidth = 45;
constexpr int kUniqueKeyWidth = 40;
constexpr int kExtraWidth = 80;
// The fixed columns' widths, in column order.
constexpr int kFixedWidths[] = {25, 80, 100, 40, 60, 45, 70};

// Every action is owned by the window, so clearing the shared popup menu removes it from the menu
// without deleting it; the object name lets code find it by name.
QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// The grid's rows: the structure as read, nothing editable. Check columns
// (Primary and the key columns) show a check box and no text.
class StructureModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset tells the view that the column count may change too, since it follows the number
    // of keys.
    void setStructure(TableStructure structure)
    {
        beginResetModel();
        structure_ = std::move(structure);
        endResetModel();
    }
    const TableStructure& structure() const { return structure_; }

    // The Extra column always follows the key columns, so with two keys it sits at FirstKeyColumn
    // + 2 and columnCount is FirstKeyColumn + 3.
    int extraColumn() const { return TfrmTableStruct::FirstKeyColumn + int(structure_.keys.size()); }
    // The key shown in `column`, or nullptr.
    const StructureKey* keyAt(int column) const
    {
        // The pointer points into structure_.keys and is only good until the next setStructure.
        const int k = column - TfrmTableStruct::FirstKeyColumn;
        return k >= 0 && size_t(k) < structure_.keys.size() ? &structure_.keys[size_t(k)] : nullptr;
    }
    // Columns before FirstKeyColumn take their width from kFixedWidths by index; key columns take
    // 45 for a complex key and 40 for a unique one; anything else, that is Extra, takes 80.
    int widthOf(int column) const
    {
        if (column < TfrmTableStruct::FirstKeyColumn)
            return kFixedWidths[column];
        if (const StructureKey* key = keyAt(column))
            return key->kind == StructureKey::Kind::Complex ? kComplexKeyWidth : kUniqueKeyWidth;
        return kExtraWidth;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has children, one row per field in the order the
        // structure holds them.
        return parent.isValid() ? 0 : int(structure_.fields.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : extraColumn() + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= structure_.fields.size())
            return {};
        const StructureField& field = structure_.fields[size_t(index.row())];
        const int column = index.column();
        // Primary and key columns answer only the check-state role, so they show a box and no
        // text.
        if (column == TfrmTableStruct::PrimaryColumn || keyAt(column)) {
            if (role != Qt::CheckStateRole)
                return {};
            // A key's rows vector is indexed by grid row, so it is expected to hold one entry per
            // field.
            const bool on = column == TfrmTableStruct::PrimaryColumn
                                ? field.primary
                                : keyAt(column)->rows.at(size_t(index.row()));
            return on ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::TextAlignmentRole && column == TfrmTableStruct::NumberColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (column) {
        case TfrmTableStruct::NumberColumn:
            // Row numbers are 1-based: the first field shows 1.
            return index.row() + 1;
        case TfrmTableStruct::FieldColumn:
            return field.name;
        case TfrmTableStruct::TypeColumn:
            return field.type;
        case TfrmTableStruct::NullColumn:
            return field.null;
        case TfrmTableStruct::DefaultColumn:
            return field.defaultText;
        case TfrmTableStruct::KeyColumn:
            return field.key;
        // Every remaining column is Extra, the only text column past the key columns.
        default:
            return field.extra;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        // Every horizontal caption is bold, whatever column it heads.
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole)
            return {};
        // The empty first caption heads the row-number column; the order matches kFixedWidths.
        static const QString fixed[] = {
            QString(),
            QStringLiteral("Field"),
            QStringLiteral("Type"),
            QStringLiteral("NULL"),
            QStringLiteral("Default"),
            QStringLiteral("Primary"),
            QStringLiteral("Key"),
        };
        if (section >= 0 && section < TfrmTableStruct::FirstKeyColumn)
            return fixed[section];
        if (const StructureKey* key = keyAt(section))
            return key->caption();
        // A section past Extra gets no caption.
        return section == extraColumn() ? QStringLiteral("Extra") : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Cells can be selected but not edited or toggled, so the check boxes only show the
        // structure.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    TableStructure structure_;
};

// The commands are built on the same database and table nodes, so the menu actions and load act on
// the table this window shows.
TfrmTableStruct::TfrmTableStruct(tree::TDatabaseNode& database, tree::TTableNode& table, QWidget* parent)
    : QWidget(parent), database_(database), table_(table), commands_(database, table)
{
    setObjectName(QStringLiteral("frmTableStruct"));
    setWindowTitle(QStringLiteral("Table structure"));
    resize(kWindowSize);
    createActions();
    createGrid();

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbStruct"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->addActions({acAddField, acDropField, acRenameField});
    toolBar_->addSeparator();
    toolBar_->addAction(acPrint);

    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // Ok closes the window through closeWindow, so an MDI frame closes with it.
    connect(btnOk_, &QPushButton::clicked, this, &TfrmTableStruct::closeWindow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    // The grid takes all spare height; the toolbar and the button row keep their own size.
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

TfrmTableStruct::~TfrmTableStruct() = default;

void TfrmTableStruct::createActions()
{
    // One row per action: the member that stores it, its object name, its caption and the handler
    // its triggered signal runs.
    const struct
    {
        QAction** action;
        const char* name;
        const char* caption;
        void (TfrmTableStruct::*execute)();
    } actions[] = {
        {&acAddField, "acAddField", "Add field", &TfrmTableStruct::acAddFieldExecute},
        {&acDropField, "acDropField", "Drop field", &TfrmTableStruct::acDropFieldExecute},
        {&acRenameField, "acRenameField", "Rename field", &TfrmTableStruct::acRenameFieldExecute},
        {&acChangeType, "acChangeType", "Change field type", &TfrmTableStruct::acChangeTypeExecute},
        {&acChangeDefault, "acChangeDefault", "Change default value",
         &TfrmTableStruct::acChangeDefaultExecute},
        {&acAddKey, "acAddKey", "Add Key", &TfrmTableStruct::acAddKeyExecute},
        {&acDropKey, "acDropKey", "Drop Key", &TfrmTableStruct::acDropKeyExecute},
        {&acAddUniqueKey, "acAddUniqueKey", "Add Unique key", &TfrmTableStruct::acAddUniqueKeyExecute},
        {&acAddComplexKey, "acAddComplexKey", "Add Complex key", &TfrmTableStruct::acAddComplexKeyExecute},
        {&acAddPrimaryKey, "acAddPrimaryKey", "Add Primary key", &TfrmTableStruct::acAddPrimaryKeyExecute},
        {&acDropPrimaryKey, "acDropPrimaryKey", "Drop Primary key",
         &TfrmTableStruct::acDropPrimaryKeyExecute},
        {&acDropComplexKey, "acDropComplexKey", "Drop Complex key",
         &TfrmTableStruct::acDropComplexKeyExecute},
        {&acDropUniqueKey, "acDropUniqueKey", "Drop Unique key", &TfrmTableStruct::acDropUniqueKeyExecute},
        {&acPrint, "acPrint", "Print", &TfrmTableStruct::acPrintExecute},
    };
    for (const auto& a : actions) {
        *a.action = makeAction(this, a.name, QString::fromLatin1(a.caption));
        connect(*a.action, &QAction::triggered, this, a.execute);
    }
    // One menu serves every popup; popup() refills it each time.
    pmStruct_ = new QMenu(this);
    pmStruct_->setObjectName(QStringLiteral("pmStruct"));
}

void TfrmTableStruct::createGrid()
{
    model_ = new StructureModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("cxGrid1"));
    grid_->setModel(model_);
    // Sorting stays off so that grid rows keep the field order, which lets a recorded row index
    // structure().fields directly.
    grid_->setSortingEnabled(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF4, 0xFF));
    grid_->setPalette(palette);
    // The right-click menu is switched off on cells and header; menus come only from the
    // left-button handling in eventFilter.
    grid_->setContextMenuPolicy(Qt::PreventContextMenu);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setContextMenuPolicy(Qt::PreventContextMenu);
    // Both viewports are filtered because cells and header captions open different menus.
    grid_->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
}

void TfrmTableStruct::applyColumnWidths()
{
    // Each column's own width, widened where its caption would be cut: the
    // key columns are told apart by the key names in their captions.
    QHeaderView* header = grid_->horizontalHeader();
    // Each column gets the larger of its own width and the header's size hint, so a key caption
    // such as "Unique key name" is not cut.
    for (int c = 0; c < model_->columnCount(); ++c)
        grid_->setColumnWidth(c, std::max(model_->widthOf(c), header->sectionSizeHint(c)));
}

const TableStructure& TfrmTableStruct::structure() const
{
    return model_->structure();
}

void TfrmTableStruct::LoadStructure()
{
    // The click record refers to rows and columns of the old structure, so it is cleared before
    // the model changes.
    click_ = ClickState{};
    model_->setStructure(commands_.load());
    // Widths are set after the reset because the number of key columns may have changed.
    applyColumnWidths();
}

void TfrmTableStruct::reloadIf(bool reload)
{
    // Commands return false when nothing changed or the user backed out, and then the grid and the
    // click record stay as they are.
    if (reload)
        LoadStructure();
}

StructureField TfrmTableStruct::recordedField() const
{
    const std::vector<StructureField>& fields = structure().fields;
    // A copy of the field at the recorded row, or an empty field when the row is out of range.
    return click_.row >= 0 && size_t(click_.row) < fields.size() ? fields[size_t(click_.row)]
                                                                 : StructureField{};
}

QString TfrmTableStruct::recordedHeaderKey() const
{
    // The key behind the header section pressed last; empty for a section that is no key column.
    const StructureKey* key = model_->keyAt(click_.headerColumn);
    return key ? key->name : QString();
}

// --- the menu ---

bool TfrmTableStruct::eventFilter(QObject* watched, QEvent* event)
{
    // A press records the spot and the release opens a menu for it, so the menu always follows the
    // cell or section that was pressed.
    QHeaderView* header = grid_->horizontalHeader();
    const bool onCells = watched == grid_->viewport();
    const bool onHeader = watched == header->viewport();
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((onCells || onHeader) && (press || release)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            const QModelIndex cell = onCells ? grid_->indexAt(at) : QModelIndex();
            const int section = onHeader ? header->logicalIndexAt(at) : -1;
            // A press on a cell keeps the header section recorded earlier; a press on the header
            // changes only that section.
            if (press && cell.isValid())
                click_ = {cell.row(), cell.column(), cell.data().toString(), click_.headerColumn};
            else if (press && section >= 0)
                click_.headerColumn = section;
            else if (release && cell.isValid())
                popupForCell(mouse->globalPosition().toPoint());
            else if (release && section >= 0)
                popupForHeader(mouse->globalPosition().toPoint());
        }
    }
    // The event always goes on to the base class, so the view still selects the row.
    return QWidget::eventFilter(watched, event);
}

void TfrmTableStruct::popupForCell(const QPoint& globalPos)
{
    // The menu depends on the column recorded at press time, not on where the button was released.
    switch (click_.column) {
    case KeyColumn:
        // A field without a one-field index offers Add Key; one with an index name in its Key cell
        // offers Drop Key.
        popup({recordedField().key.isEmpty() ? acAddKey : acDropKey}, globalPos);
        break;
    case FieldColumn:
        popup({acDropField, acRenameField}, globalPos);
        break;
    case TypeColumn:
        popup({acChangeType}, globalPos);
        break;
    case DefaultColumn:
        popup({acChangeDefault}, globalPos);
        break;
    // Number, NULL, Primary, key and Extra cells have no commands, so no menu opens.
    default:
        popup({}, globalPos);
        break;
    }
}

void TfrmTableStruct::popupForHeader(const QPoint& globalPos)
{
    // The Field caption adds fields, the Key caption adds keys over several fields, Primary adds
    // or drops the primary key, and a key column's caption drops that key.
    const int column = click_.headerColumn;
    if (column == FieldColumn) {
        popup({acAddField}, globalPos);
    } else if (column == KeyColumn) {
        popup({acAddUniqueKey, acAddComplexKey}, globalPos);
    } else if (column == PrimaryColumn) {
        popup({acAddPrimaryKey, acDropPrimaryKey}, globalPos);
    } else if (const StructureKey* key = model_->keyAt(column)) {
        popup({key->kind == StructureKey::Kind::Complex ? acDropComplexKey : acDropUniqueKey}, globalPos);
    } else {
        popup({}, globalPos);
    }
}

void TfrmTableStruct::popup(const QList<QAction*>& items, const QPoint& globalPos)
{
    // The previous popup's actions are removed first, so each menu shows only the items for this
    // click.
    pmStruct_->clear();
    pmStruct_->addActions(items);
    // Nothing applies: no empty frame pops up.
    if (!items.isEmpty())
        pmStruct_->popup(globalPos);
}

// --- commands ---

void TfrmTableStruct::acAddFieldExecute()
{
    tables::TfrmField dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        const tables::FieldDefinition values = dialog.values();
        // The dialog's NULL choice "No" means NOT NULL; any other choice leaves the field
        // nullable.
        commands_.addField({values.name, values.type, values.nullValue == QLatin1String("No"),
                            values.defaultValue, values.extra});
    }
    // The structure is read again whatever happened, even when the dialog was cancelled.
    LoadStructure();
}

void TfrmTableStruct::acDropFieldExecute()
{
    // The recorded cell text is the field name, because this action is offered only from a Field
    // cell.
    reloadIf(commands_.dropField(click_.text));
}

void TfrmTableStruct::acRenameFieldExecute()
{
    // The Field cell's text gives the old name; the recorded row's field supplies the type and the
    // rest of the definition that may be declared again.
    reloadIf(commands_.renameField(click_.text, recordedField()));
}

void TfrmTableStruct::acChangeTypeExecute()
{
    reloadIf(commands_.changeType(recordedField()));
}

void TfrmTableStruct::acChangeDefaultExecute()
{
    reloadIf(commands_.changeDefault(recordedField()));
}

void TfrmTableStruct::acAddKeyExecute()
{
    reloadIf(commands_.addKey(recordedField().name));
}

void TfrmTableStruct::acDropKeyExecute()
{
    // The Key cell holds the name of the one-field index to drop.
    reloadIf(commands_.dropKey(recordedField().key));
}

void TfrmTableStruct::addKeyOverFields(NewKey kind)
{
    // The picker lists the table's fields so the user can choose the key's fields in order.
    tables::TfrmFields picker(this);
    picker.LoadFields(database_, table_);
    // The title names the kind through newKeyWord, e.g. " - unique key".
    picker.setWindowTitle(picker.windowTitle() + QStringLiteral(" - ") + newKeyWord(kind) +
                          QStringLiteral(" key"));
    // A cancelled picker still reloads the structure.
    if (picker.exec() != QDialog::Accepted) {
        LoadStructure();
        return;
    }
    reloadIf(commands_.addKey(kind, picker.keyFields()));
}

void TfrmTableStruct::acAddUniqueKeyExecute()
{
    addKeyOverFields(NewKey::Unique);
}

void TfrmTableStruct::acAddComplexKeyExecute()
{
    addKeyOverFields(NewKey::Index);
}

void TfrmTableStruct::acAddPrimaryKeyExecute()
{
    addKeyOverFields(NewKey::Primary);
}

void TfrmTableStruct::acDropPrimaryKeyExecute()
{
    reloadIf(commands_.dropPrimaryKey());
}

void TfrmTableStruct::acDropComplexKeyExecute()
{
    // The key name comes from the header section pressed, not from any cell.
    reloadIf(commands_.dropKeyColumn(recordedHeaderKey()));
}

void TfrmTableStruct::acDropUniqueKeyExecute()
{
    // Unique keys are dropped by the same command as complex keys; only the menu item differs.
    reloadIf(commands_.dropKeyColumn(recordedHeaderKey()));
}

grid::PrintJob TfrmTableStruct::printJob() const
{
    grid::PrintJob job;
    job.documentName = QStringLiteral("Table structure");
    job.creator = QStringLiteral("Penwick");
    job.header = windowTitle();
    // The header repeats the window title, which carries the table's tree path; the footer names
    // the database.
    job.footer = grid::printFooter(database_.Database());
    job.logo = grid::printLogo();
    job.grid = grid::printGridOf(*grid_);
    return job;
}

void TfrmTableStruct::acPrintExecute()
{
    grid::previewPrint(printJob(), this);
}

void TfrmTableStruct::closeWindow()
{
    // Inside an MDI area the sub-window is closed, which deletes it and this widget; closing only
    // this widget would leave an empty frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// --- opening ---

TfrmTableStruct* OpenTableStructure(const tables::TableWindowServices& services, tree::TreeNode* tableNode)
{
    // Both nodes are looked up from the clicked node, so it may be the table node itself or a node
    // beneath it.
    tree::TreeNode* tableOwner = tree::FindAncestorOfClass(tableNode, QStringLiteral("TTableNode"));
    tree::TreeNode* databaseNode = tree::FindDatabaseNode(tableNode);
    auto* table = tableOwner ? tableOwner->objectAs<tree::TTableNode>() : nullptr;
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    // Without a table or a database above the node no window opens and the caller gets nullptr.
    if (!table || !database)
        return nullptr;

    auto* window = new TfrmTableStruct(*database, *table);
    // The title, e.g. "Table structure - <tree path>", is also the printed header.
    window->setWindowTitle(window->windowTitle() + QStringLiteral(" - ") + table->TreePath);
    if (services.mdiArea) {
        QMdiSubWindow* sub = services.mdiArea->addSubWindow(window);
        // The sub-window deletes itself and the window on close, so the caller does not own the
        // returned pointer.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(ui::imageIcon(2));
        // The default size is capped by the MDI viewport: a 500 by 600 viewport gives 500 by 420.
        const QSize room = services.mdiArea->viewport()->size();
        sub->resize(std::min(room.width(), kWindowSize.width()),
                    std::min(room.height(), kWindowSize.height()));
        // The structure is read before the window first shows, so it never appears empty.
        window->LoadStructure();
        sub->show();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->LoadStructure();
        window->show();
    }
    return window;
}

} // namespace admin
