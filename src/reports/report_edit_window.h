#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace grid {
class GridView;
class ResultModel;
} // namespace grid
namespace sql {
class SqlEditor;
}
namespace tree {
class TReportNode;
class TreeNode;
} // namespace tree

namespace reports {

class ParamDelegate;
class ParamTableModel;
class ReportRunner;
class ResultFooter;

// What an edit window needs from the program.
struct ReportEditServices
{
    ReportRunner* runner = nullptr;
    // Where the designer and preview of "Design report" and "Execute report"
    // belong.
    QWidget* mainWindow = nullptr;
    // Told with the report's tree node when the window closes.
    std::function<void(tree::TreeNode*)> onReportWindowClose;
};

// A report's edit window: its SQL and "Run after SQL" text ("SQL" page), its
// parameter rows ("Params" page) and a try-out of its data ("Data" page).
// Save writes what the active page shows. Runs use the report as last saved,
// never the unsaved editor text.
class TfrmReportEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmReportEdit(ReportEditServices services, QWidget* parent = nullptr);
    ~TfrmReportEdit() override;

    // Shows the report of `node`: its texts in the editors, its ".param"
    // rows in the grid (LoadParamGrid).
    void setReport(tree::TreeNode* node);
    tree::TreeNode* reportTreeNode() const { return node_; }
    tree::TReportNode* report() const { return report_; }

    QTabWidget* pcReportEdit() const { return pages_; }
    sql::SqlEditor* cxSql() const { return cxSql_; }
    sql::SqlEditor* cxSqlAfter() const { return cxSqlAfter_; }
    QLabel* lblSqlAfter() const { return lblSqlAfter_; }
    QTableView* paramGrid() const { return paramGrid_; }
    ParamTableModel* paramModel() const { return params_; }
    QPushButton* btnEdit() const { return btnEdit_; }
    grid::GridView* resultGrid() const { return resultGrid_; }
    grid::ResultModel* resultModel() const { return result_; }
    ResultFooter* resultFooter() const { return footer_; }
    QAction* acSave() const { return acSave_; }

    // The Explanation text of the "Params" page.
    static QString explanationText();

    // Fills the parameter grid from the ".param" file; false when the file
    // is there but can't be read (said once; the file is then never saved
    // over from this window).
    bool LoadParamGrid();
    void acSaveExecute();
    void acAddParamExecute();
    void acRemoveParamExecute();
    void acEditExecute();
    void btnUpClick();
    void btnDownClick();
    void acRunSqlExecute();
    void acDesignReportExecute();
    void acExecuteReportExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* createSqlPage();
    QWidget* createParamsPage();
    QWidget* createDataPage();
    void pageChanged(int index);
    void moveCurrent(int step);
    int currentParamRow() const;
    void setCurrentParamRow(int row);
    bool saveActivePage();

    ReportEditServices services_;
    tree::TreeNode* node_ = nullptr;
    tree::TReportNode* report_ = nullptr;
    bool closed_ = false;
    bool shown_ = false;
    bool paramsUnreadable_ = false;

    QAction* acSave_ = nullptr;
    QTabWidget* pages_ = nullptr;
    sql::SqlEditor* cxSql_ = nullptr;
    sql::SqlEditor* cxSqlAfter_ = nullptr;
    QLabel* lblSqlAfter_ = nullptr;
    QSplitter* sqlSplitter_ = nullptr;
    QTableView* paramGrid_ = nullptr;
    ParamTableModel* params_ = nullptr;
    ParamDelegate* paramDelegate_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    grid::GridView* resultGrid_ = nullptr;
    grid::ResultModel* result_ = nullptr;
    ResultFooter* footer_ = nullptr;
};

} // namespace reports
