/*
 * Runs a report from its tree node. PrepareRun loads the parameter rows (kept per ".param" file in
 * params_), asks for their values and sends the statements before the result statement. OpenReport
 * then opens that result statement. DesignReport and ExecuteReport add the layout file and the
 * modal designer or preview, and always finish with RunAfterSql once data was opened. Every
 * exception from the database is caught and told through the Prompter, and the run then ends.
 */
#include "reports/report_run.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "reports/report_host.h"
#include "reports/report_script.h"
#include "store/options.h"
#include "tree/node_objects.h"
#include "ui/prompter.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace reports {

namespace {

const QString kNoTemplate = QStringLiteral("ERROR!\r\n\r\nCan't find report template!");
const QString kNoLayout = QStringLiteral("ERROR!\r\n\r\nCan't find report file!");
const QString kEmptyQuery = QStringLiteral("Empty Query");

void tell(const std::exception& e)
{
    // A database error shows its own message; any other exception shows what().
    if (const auto* error = dynamic_cast<const db::DbError*>(&e))
        ui::prompter().error(error->message());
    else
        ui::prompter().error(QString::fromUtf8(e.what()));
}

} // namespace

std::optional<QString> ReportRunner::PrepareRun(tree::TReportNode& report)
{
    // operator[] makes an empty row list on a report's first run. Later runs reuse it, so rows
    // survive a missing ".param" file.
    ParamRows& params = params_[report.ParamFile];
    QString error;
    if (!LoadParams(report.ParamFile, params, &error)) {
        ui::prompter().error(error);
        return std::nullopt;
    }
    const store::Options& options = store::options();
    const QString text = SubstituteParams(report.SqlList, params, options.ParamBegin, options.ParamEnd);
    // An empty text means either empty SQL or a cancelled prompt; both end the run without a
    // message.
    if (text.isEmpty())
        return std::nullopt;
    if (!report.DatabaseNode) {
        ui::prompter().error(QStringLiteral("The report has no database."));
        return std::nullopt;
    }
    try {
        return RunReportScript(*report.DatabaseNode, text);
    } catch (const std::exception& e) {
        tell(e);
        return std::nullopt;
    }
}

std::optional<db::ResultSet> ReportRunner::OpenReport(tree::TReportNode& report)
{
    const std::optional<QString> statement = PrepareRun(report);
    if (!statement)
        return std::nullopt;
    // An empty statement means the script ran but had no result statement.
    if (statement->isEmpty()) {
        ui::prompter().error(kEmptyQuery);
        return std::nullopt;
    }
    try {
        // PrepareRun returned a statement, so DatabaseNode was checked and is non-null here.
        return report.DatabaseNode->Database()->select(*statement);
    } catch (const std::exception& e) {
        tell(e);
        return std::nullopt;
    }
}

bool ReportRunner::EnsureLayout(const tree::TReportNode& report)
{
    if (QFileInfo::exists(report.FrfFile))
        return true;
    const QString templateFile = ReportTemplateFile();
    if (templateFile.isEmpty() || !QFile::copy(templateFile, report.FrfFile)) {
        ui::prompter().error(kNoTemplate);
        return false;
    }
    // The template may be installed read-only; the copy is the report's own
    // and the designer saves into it.
    QFile::setPermissions(report.FrfFile,
                          QFile::permissions(report.FrfFile) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void ReportRunner::DesignReport(tree::TReportNode& report, QWidget* owner)
{
    const std::optional<db::ResultSet> data = OpenReport(report);
    if (!data)
        return;
    if (EnsureLayout(report))
        reports::DesignReport(owner, report.FrfFile, *data);
    // The after-SQL runs whenever the data was opened, even when no layout could be made.
    RunAfterSql(report);
}

void ReportRunner::ExecuteReport(tree::TReportNode& report, QWidget* owner, bool makeLayout)
{
    const std::optional<db::ResultSet> data = OpenReport(report);
    if (!data)
        return;
    // With makeLayout, EnsureLayout has already told its own failure, so only the other branch
    // reports a missing layout.
    if (makeLayout ? EnsureLayout(report) : QFileInfo::exists(report.FrfFile)) {
        PreviewReport(owner, report.FrfFile, *data);
    } else if (!makeLayout) {
        ui::prompter().error(kNoLayout);
    }
    RunAfterSql(report);
}

bool ReportRunner::RunAfterSql(tree::TReportNode& report)
{
    const QStringList statements = SplitReportScript(report.SqlListAfter.join(QStringLiteral("\r\n")));
    // With nothing to run or no database, this counts as success.
    if (statements.isEmpty() || !report.DatabaseNode)
        return true;
    try {
        for (const QString& statement : statements)
            report.DatabaseNode->Transact().execute(statement);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    return true;
}

} // namespace reports
