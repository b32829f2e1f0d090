// TfrmSql's printing and export of its grid.
#include "sql/sql_window.h"

#include "grid/grid_export.h"
#include "grid/grid_print.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "sql/sql_editor.h"
#include "tree/node_objects.h"

namespace sql {

// With at least one result row the job prints the grid, titled with the SQL text; with no rows it
// prints the SQL text alone as a text body. A window without a database passes none to the footer.
grid::PrintJob TfrmSql::printJob() const
{
    grid::PrintJob job;
    job.header = windowTitle();
    job.footer = grid::printFooter(database_ ? database_->Database() : nullptr);
    job.logo = grid::printLogo();
    if (model_->rowCount() > 0) {
        job.documentName = QStringLiteral("Table");
        job.title = editor_->lines().join(QLatin1Char('\n'));
        job.grid = grid::printGridOf(*grid_);
    } else {
        job.body = grid::PrintJob::Body::Text;
        job.text = editor_->lines();
    }
    return job;
}

void TfrmSql::acPrintExecute()
{
    grid::previewPrint(printJob(), this);
}

void TfrmSql::acExportExecute(grid::ExportFormat format)
{
    // The export takes the saved SQL object's Name and the window title along with the grid.
    grid::exportGrid(*grid_, format, grid::ExportSource::Dataset, sql_->Name, windowTitle());
}

} // namespace sql
