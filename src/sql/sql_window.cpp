/*
 * Builds the SQL window's widgets and commands and carries the commands out. The constructor makes
 * the editor first, then the actions, then the layout: the toolbars look actions up by object
 * name, and the actions connect to the editor. Editing commands hand the text to sql_text
 * functions and write the result back with setLines. Saving goes through SqlSaver, and running
 * goes through executor_. The executor's status and history output is buffered and pushed out by
 * flushOutput after each run and on close.
 */
#include "sql/sql_window.h"

#include "db/connection.h"
#include "grid/grid_export.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "sql/sql_saver.h"
#include "sql/sql_text.h"
#include "store/options.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/icons.h"
#include "ui/menu_button.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace sql {

namespace {

// The editor's starting height in the splitter, applied again when the window is first shown.
constexpr int kEditorHeight = 307;
constexpr int kWindowWidth = 780;
constexpr int kWindowHeight = 600;
// Both the grid widget's minimum height and the share setEditorPaneHeight always leaves to the
// grid.
constexpr int kGridMinimumHeight = 100;
constexpr int kStatusPanelWidth = 150;
// For example, 20 editor lines ask for (20 + 1) x 14 = 294 pixels; with a main window 450 high the
// cap is 450 - 200 = 250.
constexpr int kLineHeight = 14;
constexpr int kMainWindowMargin = 200;
// Appended to the family list when the font database lacks it, so the font box can always select
// it.
const QString kDefaultFont = QStringLiteral("Courier New");
constexpr int kDefaultFontSize = 9;

// A button with no action of its own; callers connect its clicked signal themselves.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

// A button for an action; `text` and `hint` replace the action's when given.
QToolButton* actionButton(QToolBar* bar, const char* name, QAction* action, const QString& text = {},
                          const QString& hint = {})
{
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setDefaultAction(action);
    if (!text.isEmpty())
        button->setText(text);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

// Text-only buttons, so buttons without icons still show their captions.
QToolBar* toolBar(const char* name)
{
    auto* bar = new QToolBar;
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

} // namespace

// folder_ and sql_ start out pointing at the window's own empty nodes. setContinueEnabled must run
// after createLayout, because it disables btnF9_ and btnStop_, which only exist once the layout is
// built.
TfrmSql::TfrmSql(SqlWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), ownFolder_(std::make_unique<tree::TSQLsNode>()),
      ownSql_(std::make_unique<tree::TSQLNode>()), folder_(ownFolder_.get()), sql_(ownSql_.get())
{
    setObjectName(QStringLiteral("frmSql"));
    editor_ = new SqlEditor(store::options().SyntaxHighlight == 1);
    editor_->setObjectName(QStringLiteral("memSQL"));
    // The window's keyboard focus is the editor's.
    setFocusProxy(editor_);
    createActions();
    createLayout();
    setContinueEnabled(false);

    // Margin clicks are passed to the executor's ToggleBreakpoint rather than being marked in the
    // editor directly.
    connect(editor_, &SqlEditor::breakpointToggleRequested, this,
            [this](int line) { executor_.ToggleBreakpoint(line); });
}

TfrmSql::~TfrmSql() = default;

void TfrmSql::setSqlFolder(tree::TSQLsNode* folder)
{
    // Passing nullptr returns the window to its own empty folder.
    folder_ = folder ? folder : ownFolder_.get();
}

void TfrmSql::setSqlObject(tree::TSQLNode* sql)
{
    sql_ = sql ? sql : ownSql_.get();
}

void TfrmSql::setDatabaseNode(tree::TDatabaseNode* database)
{
    database_ = database;
    // With no database the name is cleared, and connection() then throws a DbError for any
    // statement.
    executor_.DatabaseName = database ? database->Database()->database() : QString();
}

// ---- building the window -------------------------------------------------------

QAction* TfrmSql::makeAction(const char* name, const QString& caption, QKeySequence shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // The shortcut fires only while focus is inside this window, so each open SQL window answers
    // its own keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action must be added to the widget for its shortcut to work at all; having this as its
    // parent also lets action() find it.
    addAction(action);
    return action;
}

void TfrmSql::createActions()
{
    // One row per simple command: object name, caption, shortcut and the member function triggered
    // runs.
    struct Command
    {
        const char* name;
        QString caption;
        QKeySequence shortcut;
        void (TfrmSql::*run)();
    };
    const Command commands[] = {
        {"acExecuteSql", QStringLiteral("Execute SQL"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
         &TfrmSql::acExecuteSqlExecute},
        {"acStopSql", QStringLiteral("Stop Sql"), QKeySequence(Qt::CTRL | Qt::Key_F2),
         &TfrmSql::acStopSqlExecute},
        {"acSaveSql", QStringLiteral("Save SQL"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &TfrmSql::acSaveSqlExecute},
        {"acOpenSql", QStringLiteral("acOpenSql"), {}, &TfrmSql::acOpenSqlExecute},
        {"acQuote", QStringLiteral("Quote"), {}, &TfrmSql::acQuoteExecute},
        {"acUnQuote", QStringLiteral("UnQuote"), {}, &TfrmSql::acUnQuoteExecute},
        {"acFix", QStringLiteral("Fix"), {}, &TfrmSql::acFixExecute},
        {"acFindDown", QStringLiteral("acFindDown"), QKeySequence(Qt::Key_F3), &TfrmSql::acFindDownExecute},
        {"acCtrlF", QString(), QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmSql::acCtrlFExecute},
        {"acBestFit", QStringLiteral("Best fit"), {}, &TfrmSql::acBestFitExecute},
    };
    for (const Command& c : commands)
        connect(makeAction(c.name, c.caption, c.shortcut), &QAction::triggered, this, c.run);

    connect(makeAction("acPrint", QStringLiteral("Print")), &QAction::triggered, this,
            &TfrmSql::acPrintExecute);
    // Each export action takes its caption from exportKind. The lambda copies format through an
    // init-capture, since a structured binding cannot be captured directly.
    const std::pair<const char*, grid::ExportFormat> exports[] = {
        {"acExportExcel", grid::ExportFormat::Excel},
        {"acExportHTML", grid::ExportFormat::Html},
        {"acExportXML", grid::ExportFormat::Xml},
        {"acExportText", grid::ExportFormat::Text},
    };
    for (const auto& [name, format] : exports)
        connect(makeAction(name, grid::exportKind(format).caption), &QAction::triggered, this,
                [this, format = format] { acExportExecute(format); });

    // F9 simply triggers acExecuteSql, so F9 and Ctrl+Insert start or continue the same run.
    QAction* run = makeAction("acRunSql", QStringLiteral("Run Sql"), QKeySequence(Qt::Key_F9));
    run->setToolTip(QStringLiteral("Run"));
    connect(run, &QAction::triggered, action("acExecuteSql"), &QAction::trigger);
    // Find up is a command without behaviour.
    makeAction("acFindUp", QStringLiteral("acFindUp"), QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(makeAction("acSelectAll", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, editor_, [this] { editor_->selectAll(); });
    QAction* undo = makeAction("acUndo", QStringLiteral("acUndo"));
    // Undo gets two shortcuts, so setShortcuts replaces the single one makeAction set.
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    connect(undo, &QAction::triggered, editor_, &SqlEditor::undo);
    connect(makeAction("acRedo", QStringLiteral("acRedo")), &QAction::triggered, editor_, &SqlEditor::redo);

    // makeAction sets no tooltips, so these are added afterwards by name.
    action("acExecuteSql")->setToolTip(QStringLiteral("Execute SQL"));
    action("acBestFit")->setIcon(ui::imageIcon(9));
    action("acBestFit")->setToolTip(QStringLiteral("Best fit"));
    action("acFix")->setToolTip(
        QStringLiteral("Replaces #13#10 newline characters with regular newlines, make some "
                       "basic formating of the SQL syntax."));
}

// Searches all children by object name and returns nullptr for a name createActions never made.
QAction* TfrmSql::action(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name));
}

void TfrmSql::createLayout()
{
    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(editor_);
    splitter_->addWidget(createGridPane());
    splitter_->setChildrenCollapsible(false);
    // With stretch 0 for the editor and 1 for the grid, extra height from resizing goes to the
    // grid.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kEditorHeight, kGridMinimumHeight});

    auto* status = new QStatusBar;
    status->setSizeGripEnabled(false);
    statusPanel_ = new QLabel;
    statusPanel_->setObjectName(QStringLiteral("statusPanel"));
    statusPanel_->setFixedWidth(kStatusPanelWidth);
    status->addWidget(statusPanel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createCommandBar());
    layout->addWidget(createFindBar());
    layout->addWidget(splitter_, 1);
    layout->addWidget(status);
    resize(kWindowWidth, kWindowHeight);
}

QToolBar* TfrmSql::createCommandBar()
{
    QToolBar* bar = toolBar("tbSql");
    actionButton(bar, "btnExesSQL", action("acExecuteSql"), {}, QStringLiteral("Execute SQL"));
    // F9 and Stop are plain buttons that forward to the actions. setContinueEnabled can therefore
    // grey them out while acExecuteSql, acStopSql and their shortcuts stay enabled.
    btnF9_ = toolButton(bar, "btnF9", QStringLiteral("Continue"), QStringLiteral("Continue (F9)"));
    connect(btnF9_, &QToolButton::clicked, action("acExecuteSql"), &QAction::trigger);
    btnStop_ = toolButton(bar, "btnStop", QStringLiteral("Stop"), QStringLiteral("Stop"));
    connect(btnStop_, &QToolButton::clicked, action("acStopSql"), &QAction::trigger);
    bar->addSeparator();
    actionButton(bar, "btnSave", action("acSaveSql"), QStringLiteral("Save"));
    actionButton(bar, "btnOpen", action("acOpenSql"), QStringLiteral("Open"));
    bar->addSeparator();
    actionButton(bar, "btnQuote", action("acQuote"));
    actionButton(bar, "btnUnQuote", action("acUnQuote"));
    actionButton(bar, "btnFix", action("acFix"));
    bar->addSeparator();
    actionButton(bar, "btnUndo", action("acUndo"), QStringLiteral("Undo"));
    actionButton(bar, "btnRedo", action("acRedo"), QStringLiteral("Redo"));
    return bar;
}

// The find box and the font controls.
QToolBar* TfrmSql::createFindBar()
{
    QToolBar* bar = toolBar("tbFind");
    cmbFind_ = new QComboBox;
    cmbFind_->setObjectName(QStringLiteral("cmbFind"));
    cmbFind_->setEditable(true);
    // Typed search texts are never added to the list; only Ctrl+F inserts items, from the editor
    // selection.
    cmbFind_->setInsertPolicy(QComboBox::NoInsert);
    cmbFind_->setMinimumContentsLength(20);
    // Enter is taken before the combo box sees it: the box would pass the key
    // on to its line edit a second time, and Find would run twice.
    cmbFind_->lineEdit()->installEventFilter(this);
    bar->addWidget(cmbFind_);
    actionButton(bar, "btnFind", action("acFindDown"), QStringLiteral("Find"), QStringLiteral("Find"));
    bar->addSeparator();

    cbFont_ = new QComboBox;
    cbFont_->setObjectName(QStringLiteral("cbFont"));
    cbFont_->setToolTip(QStringLiteral("Font"));
    // The list is sorted case-insensitively, including the added default font.
    QStringList families = QFontDatabase::families();
    if (!families.contains(kDefaultFont))
        families << kDefaultFont;
    families.sort(Qt::CaseInsensitive);
    cbFont_->addItems(families);
    cbFont_->setCurrentText(kDefaultFont);
    // Font family and size go to the editor as soon as they change; nothing here stores them.
    connect(cbFont_, &QComboBox::currentTextChanged, editor_, &SqlEditor::setFontFamily);
    bar->addWidget(new QLabel(QStringLiteral(" Font ")));
    bar->addWidget(cbFont_);

    edFontSize_ = new QSpinBox;
    edFontSize_->setObjectName(QStringLiteral("edFontSize"));
    edFontSize_->setToolTip(QStringLiteral("Font size"));
    // Point sizes from 1 to 96, starting at 9.
    edFontSize_->setRange(1, 96);
    edFontSize_->setValue(kDefaultFontSize);
    connect(edFontSize_, &QSpinBox::valueChanged, editor_, &SqlEditor::setFontPointSize);
    bar->addWidget(new QLabel(QStringLiteral(" Font size ")));
    bar->addWidget(edFontSize_);
    return bar;
}

// The result grid with its own toolbar on the left.
QWidget* TfrmSql::createGridPane()
{
    // The model is owned by the window and kept in model_, so the host code can fill it directly.
    model_ = new grid::ResultModel(this);
    grid_ = new grid::GridView;
    grid_->setObjectName(QStringLiteral("grdResult"));
    grid_->setModel(model_);
    grid_->setMinimumHeight(kGridMinimumHeight);

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbGrid"));
    bar->setOrientation(Qt::Vertical);
    // Best fit is added as a plain action, showing its icon; Print and Export are text-only
    // buttons.
    bar->addAction(action("acBestFit"));
    actionButton(bar, "btnPrint", action("acPrint"))->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* exportMenu = new QMenu(QStringLiteral("Export"), bar);
    exportMenu->setObjectName(QStringLiteral("pmExport"));
    exportMenu->addActions(
        {action("acExportExcel"), action("acExportHTML"), action("acExportXML"), action("acExportText")});
    QToolButton* btnExport =
        toolButton(bar, "btnExport", QStringLiteral("Export"), QStringLiteral("Export data"));
    btnExport->setMenu(exportMenu);
    btnExport->setPopupMode(QToolButton::InstantPopup);
    btnExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ui::enableWithMenu(btnExport);

    auto* pane = new QWidget;
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    return pane;
}

int TfrmSql::editorHeight() const
{
    // Returns 0 if the splitter reports no sizes.
    return splitter_->sizes().value(0);
}

void TfrmSql::setEditorPaneHeight(int height)
{
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Example: sizes {300, 200} give a total of 500; asking for 450 clamps to 400, leaving the
    // grid 100. Negative requests become 0, and a total under 100 gives the editor 0.
    const int editor = std::clamp(height, 0, std::max(0, total - kGridMinimumHeight));
    splitter_->setSizes({editor, total - editor});
}

void TfrmSql::requestEditorHeight()
{
    int wanted = (int(editor_->lines().size()) + 1) * kLineHeight;
    // The cap applies only when the main window supplies its height.
    if (services_.mainWindowHeight)
        wanted = std::min(wanted, services_.mainWindowHeight() - kMainWindowMargin);
    // The editor is never shrunk here; a shorter request leaves the split as it is.
    if (wanted < editorHeight())
        return;
    // The window grows by what the editor lacks, as far as the child-window
    // area has room; the editor then takes what it asked for, leaving the
    // grid its least height.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI frame the frame is resized, otherwise the widget itself.
    QWidget* outer = frame ? static_cast<QWidget*>(frame) : this;
    // Example: outer height 600, editor 200, wanted 294 gives 694, then limited to the MDI
    // viewport's height, say 650.
    int height = outer->height() + wanted - editorHeight();
    if (frame && frame->mdiArea())
        height = std::min(height, frame->mdiArea()->viewport()->height());
    if (height > outer->height()) {
        outer->resize(outer->width(), height);
        // Activating the layout makes the splitter take the new height before setEditorPaneHeight
        // reads its sizes.
        layout()->activate();
    }
    // Clamping still applies, so if the window could not grow enough, the grid keeps its 100
    // pixels.
    setEditorPaneHeight(wanted);
}

void TfrmSql::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applied only on the first show; later shows keep whatever split the user has made.
    if (!shown_) {
        shown_ = true;
        setEditorPaneHeight(kEditorHeight);
    }
}

bool TfrmSql::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter or Return in the find box is handled and consumed; every other event passes on.
    if (watched == cmbFind_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            acFindDownExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmSql::closeEvent(QCloseEvent* event)
{
    // Unsaved text is dropped without a question.
    if (!closed_) {
        closed_ = true;
        flushOutput();
        if (services_.onSqlWindowClose)
            services_.onSqlWindowClose(treeNode_);
    }
    // Closing is always accepted.
    event->accept();
}

// ---- commands -------------------------------------------------------------------

void TfrmSql::acExecuteSqlExecute()
{
    try {
        executor_.Execute();
    } catch (const std::exception& e) {
        // Output is flushed before the error dialog so the run's history and status appear behind
        // it; the flush below runs on both paths.
        flushOutput();
        ui::prompter().error(QString::fromUtf8(e.what()));
    }
    flushOutput();
}

void TfrmSql::acStopSqlExecute()
{
    executor_.Stop();
}

void TfrmSql::acSaveSqlExecute()
{
    // Without the tree and navigator, Save does nothing.
    if (!services_.tree || !services_.navigator)
        return;
    SqlSaver saver(*services_.tree, *services_.navigator);
    const std::optional<SaveOutcome> saved = saver.Save({folder_, sql_, treeNode_}, editor_->lines());
    // No outcome leaves the window, its title and its nodes unchanged.
    if (!saved)
        return;
    if (saved->sql != sql_) {
        // A new saved-SQL node took the SQL over.
        sql_ = saved->sql;
        // Once a saved node replaces it, the window's own empty SQL node is released.
        ownSql_.reset();
    }
    treeNode_ = saved->treeNode;
    // From now on this window is the one that shows the saved SQL.
    if (treeNode_)
        services_.tree->windows().add(parentWidget(), treeNode_, tree::WindowKind::SavedSql);
    setWindowTitle(saved->caption);
}

void TfrmSql::acOpenSqlExecute()
{
    // Starts in the configured SQL folder; nullopt means the dialog was cancelled.
    const std::optional<QString> path =
        ui::prompter().openFile(QStringLiteral("Open SQL file"), store::options().SQLFolder,
                                QStringLiteral("SQL files (*.sql *.SQL);;All files (*)"));
    if (!path)
        return;
    const std::optional<QStringList> lines = ReadSqlFile(*path);
    // Read failures report an error and leave the editor text untouched.
    if (!lines) {
        ui::prompter().error(QStringLiteral("Can't load from file!"));
        return;
    }
    editor_->setLines(*lines);
}

void TfrmSql::acQuoteExecute()
{
    const QStringList lines = editor_->lines();
    // The question is asked only with the Idiotic option at 1 and lines that already look quoted.
    // Answering No stops; any other answer quotes again.
    if (store::options().Idiotic == 1 && LinesLookQuoted(lines) &&
        ui::prompter().askYesNo(QStringLiteral("Some lines are already quoted! Continue anyway?")) ==
            ui::YesNo::No)
        return;
    editor_->setLines(QuoteLines(lines));
}

void TfrmSql::acUnQuoteExecute()
{
    editor_->setLines(UnQuoteLines(editor_->lines()));
}

void TfrmSql::acFixExecute()
{
    const std::optional<QStringList> fixed = FixLines(editor_->lines());
    // No fixed text leaves the editor as it was.
    if (!fixed)
        return;
    editor_->setLines(*fixed);
    // After fixing, the caret goes to the start and the highlighting is redone for the new text.
    editor_->placeCaret(0, 0);
    editor_->rehighlight();
}

void TfrmSql::acFindDownExecute()
{
    // The search starts past the end of the current selection, so pressing F3 again moves on to
    // the next match.
    const int from = editor_->joinedSelectionStart() + editor_->joinedSelectionLength();
    const std::optional<FindMatch> match = FindNext(editor_->joinedText(), cmbFind_->currentText(), from);
    if (!match) {
        // On no match it beeps and moves the caret to the start, so the next Find searches from
        // the top.
        QApplication::beep();
        editor_->placeCaret(0, 0);
        return;
    }
    editor_->selectFrom(match->line, match->column, match->length);
    // Scrolls so the match's firstVisible line is the top line shown.
    editor_->setFirstVisibleLine(match->firstVisible);
}

void TfrmSql::acCtrlFExecute()
{
    const QString selected = editor_->selectedText();
    // A non-empty selection becomes the first list item and the search text; with no selection the
    // box keeps its text.
    if (!selected.isEmpty()) {
        cmbFind_->insertItem(0, selected);
        cmbFind_->setCurrentIndex(0);
        cmbFind_->setEditText(selected);
    }
    cmbFind_->setFocus();
}

void TfrmSql::acBestFitExecute()
{
    // Fits the grid's columns through GridView::bestFit.
    grid_->bestFit();
}

} // namespace sql
