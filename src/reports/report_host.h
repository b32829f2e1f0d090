#pragma once

#include <QDialog>
#include <QString>

class QWidget;

namespace db {
class ResultSet;
}

namespace reports {

// The dataset name under which a report's rows reach its layout.
inline constexpr char kReportDataset[] = "frxDBDataset";

// The modal window over a report's laid-out pages.
class ReportPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ReportPreviewWindow(QWidget* parent = nullptr);
};

// The layout template "myEmptyReport.fr3" in the program folder, copied there
// from the one the program ships when it is missing. Empty when it can be
// neither found nor copied.
QString ReportTemplateFile();

// Lays `data` out with the layout in `layoutFile` and shows the pages in a
// ReportPreviewWindow until the user closes it. A layout that can't be read is
// told through the Prompter and the file is left as it is; returns false then.
bool PreviewReport(QWidget* parent, const QString& layoutFile, const db::ResultSet& data);

// Opens the report designer on `layoutFile` with `data` as its open dataset,
// modal; the designer saves to the same file. Returns when the user closes it.
void DesignReport(QWidget* parent, const QString& layoutFile, const db::ResultSet& data);

} // namespace reports
