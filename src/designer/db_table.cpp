/*
 * Shows one database table on the designer canvas as a white titled frame with a read-only grid of
 * its columns and a corner size grip. Dragging the title label moves the box through an event
 * filter on that label, and every move or resize emits geometryChanged. values_ holds the box's
 * text values and column list: setValues and setColumns replace it and rebuild the grid through
 * fillGrid, while values() returns a copy carrying the box's current geometry. DescribeTable fills
 * the columns from the server and keeps the source database and foreign keys beside them.
 */
#include "designer/db_table.h"

#include "tree/node_objects.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QTableWidget>
#include <QVBoxLayout>

namespace designer {

namespace {

// The order here matches the header labels and the texts array in fillGrid; GridColumnCount comes
// last, so it equals the number of grid columns, five.
enum GridColumn
{
    OrdinalColumn,
    FieldColumn,
    TypeColumn,
    PrimaryColumn,
    KeyColumn,
    GridColumnCount
};

QString yesNo(bool value)
{
    // Primary and Key cells show their flags through this text.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TfrmDBTable::TfrmDBTable(QWidget* canvas) : QFrame(canvas), title_(new QLabel), grid_(new QTableWidget)
{
    // A sub-window flag lets the corner grip resize this box instead of the top window.
    setWindowFlags(Qt::SubWindow);
    setObjectName(QStringLiteral("TfrmDBTable"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // Window paints the frame background and Base paints the grid's cell area, so both are set to
    // keep the whole box white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    title_->setObjectName(QStringLiteral("title"));
    title_->setAutoFillBackground(true);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::Window, QColor(0x3a, 0x5f, 0xa0));
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(titlePalette);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setContentsMargins(4, 1, 4, 1);
    // The size-all cursor marks the title as the drag handle; the filter installed next sends its
    // mouse events to eventFilter, which moves the whole box.
    title_->setCursor(Qt::SizeAllCursor);
    title_->installEventFilter(this);

    QFont gridFont(QStringLiteral("Tahoma"), 7);
    grid_->setFont(gridFont);
    QFont headerFont = gridFont;
    headerFont.setBold(true);
    grid_->horizontalHeader()->setFont(headerFont);
    grid_->setColumnCount(GridColumnCount);
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Field"), QStringLiteral("Type"),
                                      QStringLiteral("Primary"), QStringLiteral("Key")});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are the font height plus 4 pixels, so they stay compact at the 7-point font.
    grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 4);
    // All columns share the width except the ordinal column, which is fixed at 20 pixels; the
    // minimum section size of 20 lets it be that narrow.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(OrdinalColumn, QHeaderView::Fixed);
    grid_->horizontalHeader()->setMinimumSectionSize(20);
    grid_->setColumnWidth(OrdinalColumn, 20);
    grid_->setFrameShape(QFrame::NoFrame);

    auto* grip = new QSizeGrip(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(title_);
    // Stretch factor 1 gives the grid all spare height, so the title and grip keep their natural
    // height as the box is resized.
    layout->addWidget(grid_, 1);
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);

    setMinimumSize(60, 30);
    resize(DefaultWidth, DefaultHeight);
}

QString TfrmDBTable::caption() const
{
    return title_->text();
}

void TfrmDBTable::setCaption(const QString& caption)
{
    title_->setText(caption);
    setWindowTitle(caption);
}

TableBoxValues TfrmDBTable::values() const
{
    // values_.geometry is not updated when the user drags or resizes the box, so the live geometry
    // replaces it in the returned copy.
    TableBoxValues v = values_;
    v.geometry = geometry();
    return v;
}

void TfrmDBTable::setValues(const TableBoxValues& values)
{
    values_ = values;
    // Setting the geometry triggers moveEvent and resizeEvent, which emit geometryChanged before
    // the grid is rebuilt.
    setGeometry(values.geometry);
    fillGrid();
}

void TfrmDBTable::setColumns(std::vector<DesignColumn> columns)
{
    values_.columns = std::move(columns);
    fillGrid();
}

void TfrmDBTable::DescribeTable(tree::TDatabaseNode& database, tree::TTableNode& table)
{
    // The column list is replaced first; if describing throws, nothing after it runs and
    // sourceDatabase_ and foreignKeys_ keep their earlier values. The signal at the end fires even
    // though the geometry is unchanged, so its listeners also run after the foreign keys change.
    db::Connection& connection = *database.Database();
    setColumns(DescribeColumns(connection, database.Name, table.Name));
    sourceDatabase_ = database.Name;
    foreignKeys_ = ForeignKeys(connection, database.Name, table.Name);
    emit geometryChanged();
}

void TfrmDBTable::fillGrid()
{
    const std::vector<DesignColumn>& columns = values_.columns;
    // setRowCount drops or adds rows to match the list, and every cell is then replaced with a new
    // item that the table owns. For example, three columns give 3 rows of 5 items.
    grid_->setRowCount(int(columns.size()));
    for (int r = 0; r < int(columns.size()); ++r) {
        const DesignColumn& c = columns[size_t(r)];
        // A column with Ordinal 1, Field "id", Type "int", Primary true and Key false shows "1",
        // "id", "int", "True", "False".
        const QString texts[GridColumnCount] = {QString::number(c.Ordinal), c.Field, c.Type, yesNo(c.Primary),
                                                yesNo(c.Key)};
        for (int col = 0; col < GridColumnCount; ++col)
            grid_->setItem(r, col, new QTableWidgetItem(texts[col]));
    }
}

bool TfrmDBTable::eventFilter(QObject* watched, QEvent* event)
{
    // Only the title's events are handled here; events of anything else pass straight to the base
    // class.
    if (watched != title_)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            // The offset is the cursor's global position minus the box's position in the canvas. A
            // press at (500,300) on a box at (100,50) gives (400,250); moving the cursor to
            // (520,310) then puts the box at (120,60), so the box keeps its place under the
            // cursor.
            dragOffset_ = mouse->globalPosition().toPoint() - pos();
            // Raising the box draws it above the other boxes while it is dragged.
            raise();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint to = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_;
            // Clamping at zero keeps the box from going above or left of the canvas origin: a
            // target of (-30,40) becomes (0,40).
            move(std::max(0, to.x()), std::max(0, to.y()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // A release of any button ends the drag and still reaches the base handler.
        dragging_ = false;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TfrmDBTable::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    // This runs for every move, including the setGeometry in setValues, not only for drags.
    emit geometryChanged();
}

void TfrmDBTable::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    emit geometryChanged();
}

} // namespace designer
