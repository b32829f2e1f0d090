#include "reports/report_host.h"

#include "reports/layout_xml.h"
#include "reports/report_designer.h"
#include "store/options.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Outside any namespace, as Q_INIT_RESOURCE requires: the template is in a
// static library's resources, which the linker drops unless asked for.
static void initReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace reports {

namespace {

const QString kShippedTemplate = QStringLiteral(":/reports/myEmptyReport.fr3");

} // namespace

QString ReportTemplateFile()
{
    const QString folder = store::programFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("myEmptyReport.fr3"));
    if (QFileInfo::exists(path))
        return path;
    initReportResources();
    if (!QDir().mkpath(folder) || !QFile::copy(kShippedTemplate, path))
        return {};
    // The copy keeps the resource's read-only mode; the user's copy is theirs
    // to change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

bool PreviewReport(QWidget* parent, const QString& layoutFile, const db::ResultSet& data)
{
    const LayoutReadResult layout = loadLayoutFile(layoutFile);
    if (!layout.document) {
        ui::prompter().error(layout.error);
        return false;
    }
    ReportPreviewWindow window(parent);
    window.setWindowTitle(QObject::tr("Preview - %1").arg(QFileInfo(layoutFile).completeBaseName()));
    window.setReport(*layout.document, data, QFileInfo(layoutFile).absolutePath());
    window.exec();
    return true;
}

void DesignReport(QWidget* parent, const QString& layoutFile, const db::ResultSet& data)
{
    // A layout that can't be read is never opened: saving would overwrite it.
    const LayoutReadResult layout = loadLayoutFile(layoutFile);
    if (!layout.document) {
        ui::prompter().error(layout.error);
        return;
    }
    ReportDesignerWindow window(*layout.document, layoutFile, data, parent);
    window.exec();
}

} // namespace reports
