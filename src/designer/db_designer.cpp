/*
 * Builds one designer window (a menu bar, a toolbar and a scroll area holding the canvas) and
 * wires its actions to the command methods below. Tables reach the design in two ways: a drop from
 * the tree (ScrollBoxDragDrop, then AddTreeTable, which describes the table from its database) or
 * a typed name (NewTableBox, which checks the design's server through the window's own connection,
 * opened by openConnection). Only boxes in boxes_ belong to the design; saveTo writes them with
 * design_ to the Designs folder and then stores their passwords. Save as and Properties rename the
 * design and report the new caption through services_.captionChanged.
 */
#include "designer/db_designer.h"

#include "db/db_error.h"
#include "designer/db_table.h"
#include "designer/design_canvas.h"
#include "designer/design_passwords.h"
#include "store/password_store.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/icons.h"
#include "ui/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace designer {

namespace {

const QString kIllegalName = QStringLiteral("Empty name or illegal character in name!!");

// Falls back to the default port when the text is not a number or is outside 1..65535: " 3307 "
// gives 3307, while "0", "70000" or "" give DefaultPort.
unsigned portNumber(const QString& port)
{
    bool ok = false;
    const unsigned value = port.trimmed().toUInt(&ok);
    return ok && value > 0 && value < 65536 ? value : db::Connection::DefaultPort;
}

} // namespace

TfrmDBDesigner::TfrmDBDesigner(DesignerServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("TfrmDBDesigner"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DefaultWidth, DefaultHeight);
    // Must run before the menus are built, since they add the action pointers it sets; before that
    // those pointers are still null.
    createActions();

    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(acOpen_);
    file->addAction(acSave_);
    file->addAction(acSaveAs_);
    file->addSeparator();
    file->addAction(acPrint_);
    file->addAction(acProperties_);
    file->addSeparator();
    file->addAction(acExit_);
    QMenu* help = menuBar_->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    help->addAction(acAbout_);

    toolBar_ = new QToolBar(this);
    toolBar_->addAction(acAddTable_);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setWidgetResizable(true);
    canvas_ = new DesignCanvas;
    // Drops on the canvas come here in canvas coordinates.
    canvas_->onDrop = [this](const QPoint& pos) { ScrollBoxDragDrop(pos); };
    scrollBox_->setWidget(canvas_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(toolBar_);
    layout->addWidget(scrollBox_, 1);
}

TfrmDBDesigner::~TfrmDBDesigner() = default;

QString TfrmDBDesigner::captionFor(const QString& name)
{
    return QStringLiteral("TornquilDesigner - ") + name;
}

void TfrmDBDesigner::createActions()
{
    // Parenting to the window makes Qt delete the actions with it; the object name lets them be
    // found by name.
    const auto make = [this](const char* name, const QString& text) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    acOpen_ = make("acOpen", QStringLiteral("Open DB design"));
    acSave_ = make("acSave", QStringLiteral("Save DB design"));
    acSaveAs_ = make("acSaveAs", QStringLiteral("Save DB design as..."));
    acSaveAs_->setToolTip(QStringLiteral("Save DB design as"));
    acSaveAs_->setStatusTip(QStringLiteral("Save DB design as"));
    acPrint_ = make("acPrint", QStringLiteral("Print"));
    acProperties_ = make("acProperties", QStringLiteral("Properties"));
    acExit_ = make("acExit", QStringLiteral("Exit"));
    acAbout_ = make("acAbout", QStringLiteral("About Tornquil DB Designer"));
    acAbout_->setEnabled(false);
    acAddTable_ = make("acAddTable", QStringLiteral("New table"));
    acAddTable_->setIcon(ui::imageIcon(1));

    // The main window may supply no openDesign; the action then does nothing.
    connect(acOpen_, &QAction::triggered, this, [this] {
        if (services_.openDesign)
            services_.openDesign();
    });
    connect(acSave_, &QAction::triggered, this, &TfrmDBDesigner::acSaveExecute);
    connect(acSaveAs_, &QAction::triggered, this, &TfrmDBDesigner::acSaveAsExecute);
    connect(acPrint_, &QAction::triggered, this, &TfrmDBDesigner::acPrintExecute);
    connect(acProperties_, &QAction::triggered, this, &TfrmDBDesigner::acPropertiesExecute);
    connect(acExit_, &QAction::triggered, this, [this] {
        // Inside an MDI area, closing the subwindow takes its frame along; a free-standing window
        // closes itself.
        if (QMdiSubWindow* window = subWindow())
            window->close();
        else
            close();
    });
    connect(acAddTable_, &QAction::triggered, this, &TfrmDBDesigner::acAddTableExecute);
}

void TfrmDBDesigner::setDesign(const DesignValues& design, bool passwordKnown)
{
    design_ = design;
    passwordKnown_ = passwordKnown;
    // Closing here means the next openConnection opens a fresh session with the new values instead
    // of keeping one to the old server.
    connection_.close();
}

std::vector<TableBoxValues> TfrmDBDesigner::boxValues() const
{
    std::vector<TableBoxValues> values;
    for (const TfrmDBTable* box : boxes_)
        values.push_back(box->values());
    return values;
}

// Makes a shown box but does not add it to boxes_; the caller decides whether it joins the design.
// The box's geometry signal keeps the canvas sized to cover the boxes.
TfrmDBTable* TfrmDBDesigner::makeBox(const QString& caption, const QPoint& pos)
{
    auto* box = new TfrmDBTable(canvas_);
    box->setCaption(caption);
    box->move(pos);
    connect(box, &TfrmDBTable::geometryChanged, canvas_, &DesignCanvas::fitToBoxes);
    box->show();
    canvas_->fitToBoxes();
    return box;
}

TfrmDBTable* TfrmDBDesigner::addBox(const TableBoxValues& values)
{
    TfrmDBTable* box = makeBox(values.TableName, values.geometry.topLeft());
    box->setValues(values);
    boxes_.push_back(box);
    return box;
}

// Copies the design's connection values into a box; the geometry stays default for the caller to
// set.
TableBoxValues TfrmDBDesigner::designTableValues(const QString& table) const
{
    TableBoxValues v;
    v.TableHost = design_.Host;
    v.TableDatabase = design_.Database;
    v.TableName = table;
    v.TableUser = design_.User;
    v.TablePassword = design_.Pass;
    v.TablePort = design_.Port;
    return v;
}

void TfrmDBDesigner::ScrollBoxDragDrop(const QPoint& pos)
{
    // Only a drag started in the tree (DragFlag set) onto a selected table node is taken; any
    // other drop is ignored.
    if (!services_.navigator || !services_.navigator->DragFlag || !services_.selectedTreeNode)
        return;
    tree::TreeNode* node = services_.selectedTreeNode();
    if (!node || !node->objectAs<tree::TTableNode>())
        return;
    AddTreeTable(node, pos);
}

void TfrmDBDesigner::AddTreeTable(tree::TreeNode* node, const QPoint& pos)
{
    auto* table = node->objectAs<tree::TTableNode>();
    tree::TreeNode* databaseNode = tree::FindDatabaseNode(node);
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    if (!table || !database)
        return;

    // The box is made first so that its size is known when its geometry is recorded.
    TfrmDBTable* box = makeBox(table->Name, pos);
    TableBoxValues values = designTableValues(table->Name);
    values.geometry = QRect(pos, box->size());
    box->setValues(values);
    try {
        box->DescribeTable(*database, *table);
    } catch (const db::DbError& e) {
        // The box stays on the canvas without columns, outside the design.
        ui::prompter().error(e.message());
        return;
    }
    // The box joins the design and the drag flag is cleared only after the table was described.
    boxes_.push_back(box);
    services_.navigator->DragFlag = false;
}

bool TfrmDBDesigner::openConnection()
{
    // Asks at most once: after an answer the password is kept in design_ and in the session store
    // under the design's name. Cancel returns false and nothing is opened.
    if (!passwordKnown_) {
        const std::optional<QString> answer = ui::prompter().textInput(
            QStringLiteral("Password for %1@%2 (%3)").arg(design_.User, design_.Host, design_.Name),
            QString(), true);
        if (!answer)
            return false;
        design_.Pass = *answer;
        passwordKnown_ = true;
        store::passwords().rememberForSession(DesignPasswordKey(design_.Name), *answer);
    }
    // Each setter runs only when its value differs, so an open connection to the same server, user
    // and database is reused as it is.
    const unsigned port = portNumber(design_.Port);
    if (connection_.hostName() != design_.Host)
        connection_.setHostName(design_.Host);
    if (connection_.port() != port)
        connection_.setPort(port);
    if (connection_.user() != design_.User)
        connection_.setUser(design_.User);
    if (connection_.password() != design_.Pass)
        connection_.setPassword(design_.Pass);
    if (connection_.database() != design_.Database)
        connection_.setDatabase(design_.Database);
    if (!connection_.isOpen())
        connection_.open();
    return true;
}

void TfrmDBDesigner::acAddTableExecute()
{
    NewTableBox();
}

void TfrmDBDesigner::NewTableBox()
{
    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Input new table name"), QStringLiteral("tablename"));
    if (!name)
        return;
    // A password Cancel or an existing table ends here without a box; a server error is shown and
    // the box is still made below.
    try {
        if (!openConnection())
            return;
        if (TableExists(connection_, design_.Database, *name)) {
            ui::prompter().warning(
                QStringLiteral("Table with name [%1] allready exists on host [%2] in database [%3]!")
                    .arg(*name, design_.Host, design_.Database));
            return;
        }
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\n") + e.message());
    }
    // New boxes step down from the top left corner.
    const int step = int(boxes_.size() % 10) * 16;
    TableBoxValues values = designTableValues(*name);
    values.geometry =
        QRect(QPoint(8 + step, 8 + step), QSize(TfrmDBTable::DefaultWidth, TfrmDBTable::DefaultHeight));
    addBox(values);
}

// Saves a copy of design_ under `name`; design_ itself is not renamed here, which is left to the
// callers.
bool TfrmDBDesigner::saveTo(const QString& name)
{
    if (!IsValidDesignName(name)) {
        ui::prompter().error(kIllegalName);
        return false;
    }
    const QString folder = DesignsFolder();
    if (!QDir().mkpath(folder)) {
        ui::prompter().error(QStringLiteral("Error! Can't create a folder!"));
        return false;
    }
    DesignValues design = design_;
    design.Name = name;
    const std::vector<TableBoxValues> boxes = boxValues();
    QString error;
    // The file path is the folder plus the name plus ".dbd"; the folder is passed as well, where
    // the table files go.
    if (!SaveDesign(folder + name + QStringLiteral(".dbd"), design, boxes, folder, &error)) {
        ui::prompter().error(error);
        return false;
    }
    // Passwords are stored only after the files were written.
    StoreDesignPasswords(store::passwords(), design, boxes);
    return true;
}

void TfrmDBDesigner::acSaveExecute()
{
    saveTo(design_.Name);
}

void TfrmDBDesigner::acSaveAsExecute()
{
    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Save DB design as"), design_.Name);
    if (!name)
        return;
    // The name is checked before the overwrite question, so an invalid name never removes an
    // existing file.
    if (!IsValidDesignName(*name)) {
        ui::prompter().error(kIllegalName);
        return;
    }
    const QString path = DesignsFolder() + *name + QStringLiteral(".dbd");
    if (*name != design_.Name && QFileInfo::exists(path)) {
        if (ui::prompter().askOkCancel(QStringLiteral("Overwrite existing?")) != ui::OkCancel::Ok)
            return;
        // Another design's boxes must not come back with this one.
        QFile::remove(path);
    }
    // The design's name and the caption change only once the save succeeded.
    if (!saveTo(*name))
        return;
    design_.Name = *name;
    setWindowTitle(captionFor(*name));
    if (services_.captionChanged)
        services_.captionChanged(subWindow(), windowTitle());
}

void TfrmDBDesigner::acPropertiesExecute()
{
    if (!services_.editProperties)
        return;
    const std::optional<DesignValues> values = services_.editProperties(design_);
    if (!values)
        return;
    // An invalid name rejects the whole edit; none of the other values are taken.
    if (!IsValidDesignName(values->Name)) {
        ui::prompter().error(kIllegalName);
        return;
    }
    const bool renamed = values->Name != design_.Name;
    // Passes no password flag, so the default true applies and no prompt comes up; the connection
    // is closed for the new values.
    setDesign(*values);
    if (renamed) {
        setWindowTitle(captionFor(values->Name));
        if (services_.captionChanged)
            services_.captionChanged(subWindow(), windowTitle());
    }
}

void TfrmDBDesigner::acPrintExecute()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void TfrmDBDesigner::printTo(QPrinter& printer)
{
    // The area to print is the union of the boxes' rectangles; with no boxes it is 1×1, so the
    // scale below never divides by zero.
    QRect used;
    for (const TfrmDBTable* box : canvas_->boxes())
        used |= box->geometry();
    if (used.isNull())
        used = QRect(0, 0, 1, 1);
    // Adds a 10-pixel margin on each side.
    used.adjust(-10, -10, 10, 10);
    QPainter painter(&printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Fits the area to the page, enlarging at most fourfold: 500×300 on a 4000×6000 page gives
    // min(8, 20, 4) = 4.
    const qreal scale = std::min({page.width() / used.width(), page.height() / used.height(), qreal(4)});
    painter.scale(scale, scale);
    canvas_->render(&painter, QPoint(), QRegion(used));
}

QMdiSubWindow* TfrmDBDesigner::subWindow() const
{
    // Walks up the parents; nullptr when the window is not inside an MDI area.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(w))
            return window;
    }
    return nullptr;
}

void TfrmDBDesigner::closeEvent(QCloseEvent* event)
{
    // The main window hears of the close first; the close itself is always accepted, and
    // WA_DeleteOnClose then deletes the window.
    if (services_.onDesignWindowClose)
        services_.onDesignWindowClose(subWindow());
    event->accept();
}

} // namespace designer
