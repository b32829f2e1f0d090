/*
 * Builds the report edit window with three tabs: the report SQL with its run-after SQL, the
 * parameter grid, and the data page that runs the SQL or hands the report to the runner for design
 * or execution. setReport loads the node's report object into the editors and reads its parameter
 * file; Ctrl+S saves only the tab that is showing. Showing the parameters tab makes the model
 * collect parameters from the current SQL text with the configured markers. The grid stays
 * read-only until Edit is switched on, and switching it off commits the open editor, posts and
 * saves. Runs go through services_.runner and do nothing without it or without a report.
 */
#include "reports/report_edit_window.h"

#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "reports/param_table_model.h"
#include "reports/report_files.h"
#include "reports/report_run.h"
#include "reports/result_footer.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "store/options.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace reports {

namespace {

// Tab captions double as keys: saveActivePage and pageChanged compare the current tab's text with
// them, so renaming a tab changes which code runs.
const QString kSqlPage = QStringLiteral("SQL");
const QString kParamsPage = QStringLiteral("Params");
const QString kDataPage = QStringLiteral("Data");
const QString kCantSave = QStringLiteral("Can't save report!");

} // namespace

// The parameter grid's editors: a drop-down of the three types for "Type".
// It keeps the editor that is open, so that switching edit mode off can post
// the row being edited.
class ParamDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        // The Type column gets a combo box of the three type names; other columns get the default
        // editor. Every editor made here is remembered in open_.
        if (index.column() == ParamTableModel::Type) {
            auto* types = new QComboBox(parent);
            types->addItems({QLatin1String(kTextType), QLatin1String(kNumberType), QLatin1String(kDateType)});
            editor = types;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // open_ is a QPointer, so it becomes null by itself when the view deletes the editor after
        // a normal close.
        open_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A non-editable combo selects the stored text only if it is one of its items; otherwise
        // its first item stays selected and is what gets written back.
        if (auto* types = qobject_cast<QComboBox*>(editor))
            types->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The chosen type name is written under the default edit role.
        if (auto* types = qobject_cast<QComboBox*>(editor))
            model->setData(index, types->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Writes the open editor's value into the row and closes it; false when
    // none is open.
    bool commitOpenEditor()
    {
        // open_ is cleared first; then commitData makes the view write the value through
        // setModelData, and closeEditor with NoHint closes the editor without moving to another
        // cell.
        QWidget* editor = open_;
        if (!editor)
            return false;
        open_ = nullptr;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }

private:
    // Mutable because createEditor is const.
    mutable QPointer<QWidget> open_;
};

TfrmReportEdit::TfrmReportEdit(ReportEditServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("frmReportEdit"));
    resize(665, 488);

    acSave_ = new QAction(QStringLiteral("Save"), this);
    acSave_->setObjectName(QStringLiteral("acSave"));
    acSave_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Ctrl+S acts only while focus is in this window or one of its children.
    acSave_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acSave_);
    connect(acSave_, &QAction::triggered, this, &TfrmReportEdit::acSaveExecute);
    auto* toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("tbReportEdit"));
    toolBar->addAction(acSave_);

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pcReportEdit"));
    pages_->addTab(createSqlPage(), kSqlPage);
    pages_->addTab(createParamsPage(), kParamsPage);
    pages_->addTab(createDataPage(), kDataPage);
    // Connected after the tabs are added: adding the first tab emits currentChanged, and
    // pageChanged must not run during construction.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmReportEdit::pageChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(pages_, 1);
}

TfrmReportEdit::~TfrmReportEdit() = default;

QWidget* TfrmReportEdit::createSqlPage()
{
    auto* page = new QWidget;
    // Highlighting is on only when the option equals 1; the run-after editor never highlights.
    cxSql_ = new sql::SqlEditor(store::options().SyntaxHighlight == 1);
    cxSql_->setObjectName(QStringLiteral("cxSql"));
    cxSqlAfter_ = new sql::SqlEditor(false);
    cxSqlAfter_->setObjectName(QStringLiteral("cxSqlAfter"));

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 0);
    topLayout->addWidget(new QLabel(QStringLiteral("Report SQL")));
    topLayout->addWidget(cxSql_, 1);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 0, 4, 4);
    lblSqlAfter_ = new QLabel(QStringLiteral("Run after SQL"));
    lblSqlAfter_->setObjectName(QStringLiteral("lblSqlAfter"));
    lblSqlAfter_->setToolTip(
        QStringLiteral("Runs on the report's connection when the report's preview or designer has closed "
                       "(statements separated by \";\"). Errors are shown."));
    bottomLayout->addWidget(lblSqlAfter_);
    bottomLayout->addWidget(cxSqlAfter_, 1);

    sqlSplitter_ = new QSplitter(Qt::Vertical);
    sqlSplitter_->setObjectName(QStringLiteral("splSql"));
    sqlSplitter_->addWidget(top);
    sqlSplitter_->addWidget(bottom);
    // Stretch 3:1 gives the report SQL three quarters of any extra height.
    sqlSplitter_->setStretchFactor(0, 3);
    sqlSplitter_->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sqlSplitter_);
    return page;
}

QWidget* TfrmReportEdit::createParamsPage()
{
    auto* page = new QWidget;
    params_ = new ParamTableModel(this);
    paramGrid_ = new QTableView;
    paramGrid_->setObjectName(QStringLiteral("grdParams"));
    paramGrid_->setModel(params_);
    paramDelegate_ = new ParamDelegate(paramGrid_);
    paramGrid_->setItemDelegate(paramDelegate_);
    // The RecNo column is kept in the model but never shown.
    paramGrid_->setColumnHidden(ParamTableModel::RecNo, true);
    paramGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    paramGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    paramGrid_->horizontalHeader()->setStretchLastSection(true);
    paramGrid_->setColumnWidth(ParamTableModel::Name, 150);
    paramGrid_->setColumnWidth(ParamTableModel::Type, 80);
    paramGrid_->setColumnWidth(ParamTableModel::DefaultValue, 120);
    paramGrid_->verticalHeader()->setDefaultSectionSize(paramGrid_->fontMetrics().height() + 6);
    // Leaving a row posts it.
    connect(paramGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { params_->post(); });

    auto button = [](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton* add = button(QStringLiteral("Add"), "btnAdd");
    QPushButton* remove = button(QStringLiteral("Remove"), "btnRemove");
    btnEdit_ = button(QStringLiteral("Edit"), "btnEdit");
    QPushButton* up = button(QStringLiteral("Up"), "btnUp");
    QPushButton* down = button(QStringLiteral("Down"), "btnDown");
    connect(add, &QPushButton::clicked, this, &TfrmReportEdit::acAddParamExecute);
    connect(remove, &QPushButton::clicked, this, &TfrmReportEdit::acRemoveParamExecute);
    connect(btnEdit_, &QPushButton::clicked, this, &TfrmReportEdit::acEditExecute);
    connect(up, &QPushButton::clicked, this, &TfrmReportEdit::btnUpClick);
    connect(down, &QPushButton::clicked, this, &TfrmReportEdit::btnDownClick);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, remove, btnEdit_, up, down})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(paramGrid_, 1);
    gridRow->addLayout(buttons);

    auto* explanation = new QGroupBox(QStringLiteral(" Explanation "));
    explanation->setObjectName(QStringLiteral("gbExplanation"));
    auto* help = new QPlainTextEdit(explanationText());
    help->setObjectName(QStringLiteral("mmExplanation"));
    help->setReadOnly(true);
    auto* helpLayout = new QVBoxLayout(explanation);
    helpLayout->addWidget(help);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(gridRow, 3);
    layout->addWidget(explanation, 2);
    return page;
}

QWidget* TfrmReportEdit::createDataPage()
{
    auto* page = new QWidget;
    // Each button is connected here to the member function passed as `slot`.
    auto button = [this](const QString& caption, const char* name, void (TfrmReportEdit::*slot)()) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Run SQL!"), "btnRunSql", &TfrmReportEdit::acRunSqlExecute));
    buttons->addWidget(
        button(QStringLiteral("Design report"), "btnDesignReport", &TfrmReportEdit::acDesignReportExecute));
    buttons->addWidget(button(QStringLiteral("Execute report"), "btnExecuteReport",
                              &TfrmReportEdit::acExecuteReportExecute));
    buttons->addStretch(1);

    result_ = new grid::ResultModel(this);
    resultGrid_ = new grid::GridView;
    resultGrid_->setObjectName(QStringLiteral("grdResult"));
    resultGrid_->setModel(result_);
    footer_ = new ResultFooter(resultGrid_);
    footer_->setObjectName(QStringLiteral("grdResultFooter"));

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(resultGrid_, 1);
    layout->addWidget(footer_);
    return page;
}

QString TfrmReportEdit::explanationText()
{
    // Each entry becomes one line of the help text; the empty entry gives a blank line.
    return QStringList{
        QStringLiteral("Well, here is an explanation about report SQL parameters in Tornquil."),
        QString(),
        QStringLiteral(
            "In the Options, you may set the delimiters to be used for marking parameters in the SQL "
            "statement. The default values are "),
        QStringLiteral(
            "<P>  and <\\P>. That means that any text within these markers will be considered as the "
            "parameter and will be replaced with "),
        QStringLiteral("the value that is going to be entered by the user before the execution of the SQL "
                       "statements."),
        QStringLiteral(
            "Besides of the parameters entered by using parameter markers, ANY OTHER STRING ENTERED IN "
            "THE ABOVE GRID into the "),
        QStringLiteral(
            "Name column will be considered as the parameter to, so every appearance of the entered "
            "string will be replaced with the user "),
        QStringLiteral("input."),
        QStringLiteral(
            "Enclosing the parameters with the markers will help the SQL parser to find the parameters "
            "and fill in the above grid."),
    }
        .join(QLatin1Char('\n'));
}

void TfrmReportEdit::setReport(tree::TreeNode* node)
{
    node_ = node;
    // A null node, or one without a report object, leaves report_ null and the editors as they
    // were; save and the runs then do nothing.
    report_ = node ? node->objectAs<tree::TReportNode>() : nullptr;
    if (!report_)
        return;
    cxSql_->setLines(report_->SqlList);
    // Emptying the undo buffer keeps undo from going back past the loaded text.
    cxSql_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    cxSqlAfter_->setLines(report_->SqlListAfter);
    cxSqlAfter_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    LoadParamGrid();
}

bool TfrmReportEdit::LoadParamGrid()
{
    paramsUnreadable_ = false;
    // A missing parameter file is not an error and leaves the grid as it was.
    if (!report_ || !QFileInfo::exists(report_->ParamFile))
        return true;
    QString error;
    std::optional<ParamRows> rows = ReadParamFile(report_->ParamFile, &error);
    if (!rows) {
        // The grid starts empty, and saving it would lose the rows the file
        // may still hold for another reader.
        paramsUnreadable_ = true;
        ui::prompter().error(QStringLiteral("Can't read the report's parameters from\r\n%1\r\n%2")
                                 .arg(report_->ParamFile, error));
        return false;
    }
    // Only a readable file replaces the grid's rows.
    params_->setRows(std::move(*rows));
    return true;
}

void TfrmReportEdit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show picks the SQL tab; later shows keep the tab the user chose.
    if (!shown_) {
        shown_ = true;
        pages_->setCurrentIndex(0);
    }
}

void TfrmReportEdit::closeEvent(QCloseEvent* event)
{
    // Unsaved texts and parameter rows go with the window.
    if (!closed_) {
        // The close callback runs at most once, even if the window is closed again, and gets
        // node_, which may be null.
        closed_ = true;
        if (services_.onReportWindowClose)
            services_.onReportWindowClose(node_);
    }
    event->accept();
}

void TfrmReportEdit::pageChanged(int index)
{
    // Runs each time the Params tab is shown; the other tabs do nothing here.
    if (pages_->tabText(index) != kParamsPage)
        return;
    const store::Options& options = store::options();
    params_->collect(cxSql_->joinedText(), options.ParamBegin, options.ParamEnd);
}

// ---- Save ------------------------------------------------------------------------

void TfrmReportEdit::acSaveExecute()
{
    // Any std::exception while saving counts as a failure and gets the same message, without
    // detail.
    bool saved = false;
    try {
        saved = saveActivePage();
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved)
        ui::prompter().error(kCantSave);
}

bool TfrmReportEdit::saveActivePage()
{
    if (!report_)
        return false;
    const QString page = pages_->tabText(pages_->currentIndex());
    // The report SQL file is written before the run-after file, and each in-memory list changes
    // only after its own file is written. If the first write succeeds and the second fails, the
    // report holds the new SQL and the old run-after SQL, and false is returned.
    if (page == kSqlPage) {
        const QStringList sql = cxSql_->lines();
        const QStringList after = cxSqlAfter_->lines();
        if (!sql::WriteSqlFile(report_->SqlFile, sql))
            return false;
        report_->SqlList = sql;
        if (!sql::WriteSqlFile(report_->SqlAfterFile, after))
            return false;
        report_->SqlListAfter = after;
        return true;
    }
    if (page == kParamsPage) {
        // Refuses to save over a parameter file that could not be read.
        if (paramsUnreadable_)
            return false;
        return WriteParamFile(report_->ParamFile, params_->rows());
    }
    return true; // the "Data" page has nothing to save
}

// ---- parameter rows ------------------------------------------------------------

int TfrmReportEdit::currentParamRow() const
{
    // Without a current cell, row 0 is used when rows exist, so Remove then takes the first row;
    // -1 means the grid is empty.
    const QModelIndex current = paramGrid_->currentIndex();
    if (current.isValid())
        return current.row();
    return params_->rowCount() > 0 ? 0 : -1;
}

void TfrmReportEdit::setCurrentParamRow(int row)
{
    // Out-of-range rows, such as -1 after the last row was removed, are ignored.
    if (row < 0 || row >= params_->rowCount())
        return;
    // Keeps the current column but never one left of Name; with no current cell, column() is -1
    // and Name is used.
    const int column = std::max(paramGrid_->currentIndex().column(), int(ParamTableModel::Name));
    paramGrid_->setCurrentIndex(params_->index(row, column));
}

void TfrmReportEdit::acAddParamExecute()
{
    // addRow returns the new row's index, which becomes current.
    setCurrentParamRow(params_->addRow());
}

void TfrmReportEdit::acRemoveParamExecute()
{
    const int row = currentParamRow();
    if (row < 0)
        return;
    params_->removeRowAt(row);
    // Selects the row that took the removed one's place, or the last row when the removed row was
    // last; e.g. removing row 2 of 3 selects row 1.
    setCurrentParamRow(std::min(row, params_->rowCount() - 1));
}

void TfrmReportEdit::acEditExecute()
{
    // Switching off: the open editor is committed first, so hasUnpostedEdit sees its value; when
    // anything was edited the row is posted and the showing tab, Params since the button is on it,
    // is saved.
    const bool on = !params_->isEditable();
    if (!on) {
        const bool editing = paramDelegate_->commitOpenEditor();
        const bool unposted = params_->hasUnpostedEdit();
        params_->setEditable(false);
        if (editing || unposted) {
            params_->post();
            acSaveExecute();
        }
    } else {
        params_->setEditable(true);
    }
    // Bold text on the Edit button marks edit mode as on.
    paramGrid_->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    QFont font = btnEdit_->font();
    font.setBold(on);
    btnEdit_->setFont(font);
}

void TfrmReportEdit::moveCurrent(int step)
{
    const int row = currentParamRow();
    if (row < 0)
        return;
    // Updates are off between the move and the reselection, so the grid repaints once; moveRow
    // returns the row's new index.
    paramGrid_->setUpdatesEnabled(false);
    const int moved = params_->moveRow(row, step);
    setCurrentParamRow(moved);
    paramGrid_->setUpdatesEnabled(true);
}

void TfrmReportEdit::btnUpClick()
{
    moveCurrent(-1);
}

void TfrmReportEdit::btnDownClick()
{
    moveCurrent(+1);
}

// ---- runs -------------------------------------------------------------------------

void TfrmReportEdit::acRunSqlExecute()
{
    if (!report_ || !services_.runner)
        return;
    // When OpenReport returns nothing, the grid keeps its previous result.
    std::optional<db::ResultSet> data = services_.runner->OpenReport(*report_);
    if (!data)
        return;
    // The grid is frozen while its model gets the new result, then column widths are fitted and
    // the footer is refreshed for it.
    resultGrid_->setFrozen(true);
    result_->setResult(std::move(*data));
    resultGrid_->setFrozen(false);
    resultGrid_->bestFit();
    footer_->refresh();
}

void TfrmReportEdit::acDesignReportExecute()
{
    // The runner gets this window as parent for the designer.
    if (report_ && services_.runner)
        services_.runner->DesignReport(*report_, this);
}

void TfrmReportEdit::acExecuteReportExecute()
{
    // Execution is left to the runner with this window as parent.
    if (report_ && services_.runner)
        services_.runner->ExecuteReport(*report_, this, true);
}

} // namespace reports
