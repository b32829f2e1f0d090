#pragma once

#include "reports/layout_document.h"

#include <QDialog>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QWidget;

namespace db {
class ResultSet;
}

namespace reports {

class ReportEngine;
struct LaidOutPage;
class PageView;

// The dataset name under which a report's rows reach its layout.
inline constexpr char kReportDataset[] = "frxDBDataset";

// The modal window over a report's laid-out pages.
class ReportPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ReportPreviewWindow(QWidget* parent = nullptr);
    ~ReportPreviewWindow() override;

    // Lays `data` out with `document` (kept as a copy; `data` must outlive the
    // window) and shows the first page; the other pages are made while the
    // event loop runs, a slice at a time. Picture files named without a
    // folder are looked for in `pictureFolder`.
    void setReport(const LayoutDocument& document, const db::ResultSet& data,
                   const QString& pictureFolder = {});

    // Pages made so far, and whether that is all of them.
    int pageCount() const;
    bool layoutFinished() const;
    // Makes the pages still missing now.
    void finishLayout();
    const LaidOutPage* page(int number) const;

    int currentPage() const { return current_; }
    // The sheet the pages are laid out on (the layout's, or page setup's).
    const PageSpec& pageSpec() const { return document_.page; }
    void showPage(int number);
    // Device pixels to the millimetre at the current zoom.
    double pixelsPerMm() const;
    void setZoomPercent(int percent);

    // The toolbar's commands. exportPdf() and print() ask for the file or the
    // printer; writePdf() writes the whole report to `path` without asking.
    void exportPdf();
    bool writePdf(const QString& path);
    void print();
    // Asks for paper, orientation and margins, then lays the report out
    // again on them (the layout file stays as it is).
    void pageSetup();
    // The same without asking; false (and said) when the margins leave no room.
    bool setPage(const PageSpec& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void restart();
    // Counts or makes one more page; true when the count just finished and
    // the pages made before it are gone.
    bool layoutStep();
    void layoutSlice();
    void updateNavigation();
    void applyZoom();
    // One step of the zoom list up (+1) or down (-1) from the zoom shown.
    void zoomStep(int direction);

    LayoutDocument document_;
    const db::ResultSet* data_ = nullptr;
    QString pictureFolder_;
    std::unique_ptr<ReportEngine> engine_;
    std::deque<LaidOutPage> pages_; // a deque: the page view keeps a pointer while more arrive
    int current_ = 0;
    int zoomPercent_ = 0; // 0: the page's width fills the window
    QTimer* slice_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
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
