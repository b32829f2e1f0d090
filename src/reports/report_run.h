#pragma once

#include "reports/report_params.h"

#include <QString>

#include <map>
#include <optional>

class QWidget;

namespace db {
class ResultSet;
}
namespace tree {
class TReportNode;
}

namespace reports {

// Runs reports: every command that runs one (Run SQL!, Design report,
// Execute report, from the tree or the edit window) goes through here.
// A run reloads the report's parameter rows from its ".param" file, asks for
// their values, sends the statements before the result statement on the
// report's database connection and opens the result statement. Failures are
// told through the Prompter with the server's message; a cancelled prompt or
// an empty report SQL ends a run without a word.
//
// Once a report's data was open, its "Run after SQL" text runs on the same
// connection when the designer or preview has closed (its errors are told).
class ReportRunner
{
public:
    // LoadParams, SubstituteParams with the current markers, RunReportScript.
    // Nothing when the run ended (cancelled, empty SQL, or a failure that was
    // told); an empty text when the script has no result statement.
    std::optional<QString> PrepareRun(tree::TReportNode& report);
    // PrepareRun, then the result statement opened on the report's
    // connection ("Empty Query" when there is none). Nothing when the run
    // ended or failed.
    std::optional<db::ResultSet> OpenReport(tree::TReportNode& report);

    // Design report: the data, the layout made from the template when the
    // report has none, the designer (modal), then "Run after SQL".
    void DesignReport(tree::TReportNode& report, QWidget* owner);
    // Execute report: the data, then the preview (modal), then "Run after
    // SQL". `makeLayout`: a report without a layout first gets the template
    // (the edit window); otherwise it only says "Can't find report file!".
    void ExecuteReport(tree::TReportNode& report, QWidget* owner, bool makeLayout);

    // Copies the template to the report's ".fr3" file when it has none;
    // false after telling "Can't find report template!".
    static bool EnsureLayout(const tree::TReportNode& report);
    // Sends the statements of the report's "Run after SQL" text on its
    // connection; the first failure is told and ends it. False then.
    static bool RunAfterSql(tree::TReportNode& report);

private:
    // The rows of each report's latest run, kept when its ".param" file goes;
    // by ".param" file, as a report's file names are what identify it.
    std::map<QString, ParamRows> params_;
};

} // namespace reports
