#include "reports/report_host.h"

#include "store/options.h"

#include <QDir>
#include <QFileInfo>

namespace reports {

ReportPreviewWindow::ReportPreviewWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(tr("Preview"));
}

QString ReportTemplateFile()
{
    const QString path = QDir(store::programFolder()).filePath(QStringLiteral("myEmptyReport.fr3"));
    return QFileInfo::exists(path) ? path : QString();
}

bool PreviewReport(QWidget* parent, const QString&, const db::ResultSet&)
{
    ReportPreviewWindow window(parent);
    window.exec();
    return true;
}

void DesignReport(QWidget*, const QString&, const db::ResultSet&)
{
}

} // namespace reports
