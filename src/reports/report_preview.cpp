// The preview window: the laid-out pages one at a time, with navigation,
// zoom, print, PDF export and page setup.
#include "reports/report_host.h"

#include "reports/report_engine.h"
#include "reports/report_painter.h"
#include "ui/prompter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace reports {

// One page drawn on white at the window's zoom.
class PageView : public QWidget
{
public:
    // Shows one laid-out page as a white sheet with a drop shadow. It holds a pointer to the
    // window's page and redraws whenever showPage is called.
    explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

    // Forgets the fonts it made for the objects of an earlier document.
    void forgetStyles(const QString& pictureFolder) { painter_ = PagePainter(pictureFolder); }

    void showPage(const LaidOutPage* page, const PageSpec& spec, double pixelsPerMm)
    {
        page_ = page;
        spec_ = spec;
        pixelsPerMm_ = pixelsPerMm;
        // The widget is the sheet plus a border on each side. A 210 mm page at 4 px/mm is 840 + 24
        // = 864 px wide.
        setFixedSize(QSize(int(spec.width() * pixelsPerMm) + 2 * kBorder,
                           int(spec.height() * pixelsPerMm) + 2 * kBorder));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF sheet(kBorder, kBorder, spec_.width() * pixelsPerMm_, spec_.height() * pixelsPerMm_);
        // The shadow is drawn first, 3 px down and right, so the sheet covers all of it except a
        // strip along the bottom and right edges.
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(sheet, Qt::white);
        // With no page yet (nothing laid out), a blank sheet is still shown.
        if (!page_)
            return;
        // The origin moves to the sheet corner, so the page is painted in its own coordinates
        // scaled by pixelsPerMm_.
        painter.translate(sheet.topLeft());
        painter_.paint(painter, *page_, pixelsPerMm_);
    }

private:
    static constexpr int kBorder = 12;
    const LaidOutPage* page_ = nullptr;
    PageSpec spec_;
    double pixelsPerMm_ = 1;
    PagePainter painter_;
};

namespace {

// How long one slice of background layout may take, in milliseconds.
constexpr int kSliceMs = 40;
// Fixed zoom percents, used by the combo box and by zoomStep. The combo's extra entry, data 0,
// means page width.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

} // namespace

ReportPreviewWindow::ReportPreviewWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(tr("Preview"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 1000);

    slice_ = new QTimer(this);
    // A zero interval fires whenever the event loop is idle, so layout runs in short slices
    // between user events.
    slice_->setInterval(0);
    connect(slice_, &QTimer::timeout, this, &ReportPreviewWindow::layoutSlice);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    // Wheel events on the viewport reach eventFilter before the scroll area handles them.
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    status_ = new QLabel(this);
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);
    // Before any report is set there is no engine, so the navigation shows a finished layout with
    // 0 pages.
    updateNavigation();
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

void ReportPreviewWindow::buildToolbar()
{
    auto* bar = new QToolBar(this);
    layout()->addWidget(bar);
    auto add = [this, bar](const QString& text, const QKeySequence& key, auto slot) {
        QAction* action = bar->addAction(text, this, slot);
        action->setShortcut(key);
        return action;
    };
    first_ = add(tr("First"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(1); });
    previous_ = add(tr("Previous"), QKeySequence(Qt::Key_PageUp), [this] { showPage(current_ - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("page"));
    pageBox_->setMinimum(1);
    // With keyboard tracking off, the page changes only when typing is finished. Typing "12" does
    // not jump to page 1 first.
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int number) { showPage(number); });
    pageTotal_ = new QLabel(bar);
    pageTotal_->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(pageTotal_);
    next_ = add(tr("Next"), QKeySequence(Qt::Key_PageDown), [this] { showPage(current_ + 1); });
    last_ = add(tr("Last"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        // All pages are laid out first, so Last reaches the true last page even if that takes a
        // while.
        finishLayout();
        showPage(pageCount());
    });
    bar->addSeparator();

    add(tr("Zoom out"), QKeySequence::ZoomOut, [this] { zoomStep(-1); });
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    zoomBox_->addItem(tr("Page width"), 0);
    for (int percent : kZoomSteps)
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    bar->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { setZoomPercent(zoomBox_->itemData(index).toInt()); });
    add(tr("Zoom in"), QKeySequence::ZoomIn, [this] { zoomStep(+1); });
    bar->addSeparator();
    add(tr("Print..."), QKeySequence::Print, [this] { print(); });
    add(tr("Export to PDF..."), QKeySequence(), [this] { exportPdf(); });
    add(tr("Page setup..."), QKeySequence(), [this] { pageSetup(); });
    bar->addSeparator();
    add(tr("Close"), QKeySequence(), [this] { reject(); }); // Escape closes as in any dialog
}

void ReportPreviewWindow::zoomStep(int direction)
{
    // This turns the current pixels per mm back into a percent. At 100% this gives 100 again; in
    // page-width mode it may give, say, 87, which zooms in to 100 or out to 75.
    const int now = int(pixelsPerMm() * 25.4 / logicalDpiX() * 100 + 0.5);
    // Past either end the zoom stays at 25% or 400%.
    int step = direction < 0 ? kZoomSteps[0] : kZoomSteps[std::size(kZoomSteps) - 1];
    for (int candidate : kZoomSteps) {
        if (direction < 0 && candidate < now)
            step = candidate;
        if (direction > 0 && candidate > now) {
            step = candidate;
            break;
        }
    }
    setZoomPercent(step);
}

// The wheel: Ctrl zooms; turned on past the end of a page it turns the page.
bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != scroll_->viewport() || event->type() != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    // A wheel turn with no vertical part is passed on untouched.
    if (delta == 0)
        return false;
    if (wheel->modifiers() & Qt::ControlModifier) {
        zoomStep(delta > 0 ? +1 : -1);
        return true;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The wheel turns the page at the bottom only when the next page has been laid out already.
    if (delta < 0 && bar->value() == bar->maximum() && current_ < pageCount()) {
        showPage(current_ + 1);
        // The new page starts at its top when going forward and at its bottom when going back, so
        // scrolling reads on without a jump.
        bar->setValue(bar->minimum());
        return true;
    }
    if (delta > 0 && bar->value() == bar->minimum() && current_ > 1) {
        showPage(current_ - 1);
        bar->setValue(bar->maximum());
        return true;
    }
    return false;
}

void ReportPreviewWindow::setReport(const LayoutDocument& document, const db::ResultSet& data,
                                    const QString& pictureFolder)
{
    document_ = document;
    pictureFolder_ = pictureFolder;
    // Only a pointer to the data is kept, so `data` must stay alive while layout can still run.
    data_ = &data;
    restart();
}

void ReportPreviewWindow::restart()
{
    slice_->stop();
    pages_.clear();
    current_ = 0;
    view_->forgetStyles(pictureFolder_);
    // The first page is shown before the pages are counted; it is made again
    // once the count is known.
    engine_ = std::make_unique<ReportEngine>(document_, *data_, QDateTime::currentDateTime(),
                                             ReportEngine::Counting::Later);
    LaidOutPage page;
    // The first page is made at once so there is something to show before the timer runs.
    if (engine_->nextPage(page))
        pages_.push_back(std::move(page));
    if (!engine_->finished())
        slice_->start();
    showPage(1);
}

bool ReportPreviewWindow::layoutStep()
{
    // layoutStep returns true only when counting has just ended. The pages made so far are then
    // dropped so they can be made again with the count known.
    if (engine_->counting()) {
        if (engine_->continueCounting(25)) {
            pages_.clear();
            return true;
        }
        return false;
    }
    LaidOutPage page;
    if (engine_->nextPage(page))
        pages_.push_back(std::move(page));
    return false;
}

void ReportPreviewWindow::layoutSlice()
{
    QElapsedTimer clock;
    clock.start();
    bool remade = false;
    // Steps continue until the slice time is used up. `remade` stays true once any step in the
    // slice has returned true.
    while (engine_ && !engine_->finished() && clock.elapsed() < kSliceMs) {
        remade = layoutStep() || remade;
        // The page on show is made again at once.
        while (remade && pageCount() < std::max(1, current_) && !engine_->finished())
            layoutStep();
    }
    if (!engine_ || engine_->finished())
        slice_->stop();
    // The pages were dropped and made again, so the view is given the new page object and the
    // navigation is refreshed.
    if (remade)
        showPage(current_);
    else
        updateNavigation();
}

int ReportPreviewWindow::pageCount() const
{
    return int(pages_.size());
}

bool ReportPreviewWindow::layoutFinished() const
{
    // No engine at all counts as finished.
    return !engine_ || engine_->finished();
}

void ReportPreviewWindow::finishLayout()
{
    bool remade = false;
    while (engine_ && !engine_->finished())
        remade = layoutStep() || remade;
    slice_->stop();
    if (remade)
        showPage(current_);
    else
        updateNavigation();
}

const LaidOutPage* ReportPreviewWindow::page(int number) const
{
    // Page numbers are 1-based; a number out of range gives null.
    return number >= 1 && number <= pageCount() ? &pages_[size_t(number - 1)] : nullptr;
}

void ReportPreviewWindow::showPage(int number)
{
    // 0 means no page. Otherwise the number is clamped: 7 with 5 pages shows page 5, and 0 or less
    // shows page 1.
    if (pages_.empty())
        number = 0;
    else
        number = std::clamp(number, 1, pageCount());
    current_ = number;
    applyZoom();
    updateNavigation();
}

double ReportPreviewWindow::pixelsPerMm() const
{
    // A fixed zoom is screen dots per mm times the percent. At 96 dpi and 150% that is about 5.67
    // px/mm.
    if (zoomPercent_ > 0)
        return logicalDpiX() / 25.4 * zoomPercent_ / 100.0;
    // Page width fits the page into the viewport width less 30 px, never under 100 px. An 830 px
    // viewport and a 210 mm page give 800 / 210 ≈ 3.81 px/mm.
    const double available = std::max(100, scroll_->viewport()->width() - 30);
    return available / document_.page.width();
}

void ReportPreviewWindow::setZoomPercent(int percent)
{
    zoomPercent_ = percent;
    const int index = zoomBox_->findData(percent);
    if (index >= 0)
        zoomBox_->setCurrentIndex(index);
    applyZoom();
}

void ReportPreviewWindow::applyZoom()
{
    view_->showPage(page(current_), document_.page, pixelsPerMm());
}

void ReportPreviewWindow::updateNavigation()
{
    const int count = pageCount();
    // The blocker keeps setValue from firing valueChanged, which would call showPage again.
    const QSignalBlocker blocker(pageBox_);
    // The spin box minimum is 1, so the maximum never drops below it, even with no pages.
    pageBox_->setMaximum(std::max(1, count));
    pageBox_->setValue(std::max(1, current_));
    const bool finished = layoutFinished();
    const bool counting = engine_ && engine_->counting();
    // "of N" means finished, "of ..." means still counting, and "of N+" means more pages are still
    // being laid out.
    pageTotal_->setText(finished   ? tr("of %1").arg(count)
                        : counting ? tr("of ...")
                                   : tr("of %1+").arg(count));
    first_->setEnabled(current_ > 1);
    previous_->setEnabled(current_ > 1);
    next_->setEnabled(current_ < count);
    // Last stays enabled while layout is unfinished, even on the last page made so far.
    last_->setEnabled(current_ < count || !finished);
    status_->setText(finished   ? tr("%n page(s)", nullptr, count)
                     : counting ? tr("Counting pages...")
                                : tr("Laying out pages... %1").arg(count));
}

bool ReportPreviewWindow::writePdf(const QString& path)
{
    // All pages are laid out first, so the PDF holds the whole report.
    finishLayout();
    QString error;
    if (reports::exportPdf(document_.page, pages_, path, &error, pictureFolder_))
        return true;
    ui::prompter().error(QStringLiteral("Can't write the file %1!\r\n\r\n%2").arg(path, error));
    return false;
}

void ReportPreviewWindow::exportPdf()
{
    const std::optional<QString> chosen = ui::prompter().saveFile(
        tr("Export to PDF"), QString(), QStringLiteral("PDF files (*.pdf);;All files (*)"));
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // A name without a suffix gets ".pdf": "report" becomes "report.pdf", while "report.txt" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    if (QFileInfo::exists(path) &&
        ui::prompter().askYesNo(QStringLiteral("The file %1 exists.\r\n\r\nOverwrite?").arg(path)) ==
            ui::YesNo::No)
        return;
    writePdf(path);
}

void ReportPreviewWindow::print()
{
    finishLayout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(document_.page));
    printer.setFullPage(true);
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // from and to stay 0 unless the user picked a page range or the current page.
    int from = 0;
    int to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = current_;
    }
    if (!paintPages(printer, pages_, from, to, pictureFolder_))
        ui::prompter().error(QStringLiteral("Can't print the report!"));
}

void ReportPreviewWindow::pageSetup()
{
    const PageSpec& spec = document_.page;
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = pageLayoutOf(spec);
    // The minimum margins are set to zero first, so that the report's own margins, however small,
    // are accepted by the layout.
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(spec.marginLeft, spec.marginTop, spec.marginRight, spec.marginBottom));
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout chosen = printer.pageLayout();
    const QSizeF size = chosen.pageSize().size(QPageSize::Millimeter);
    PageSpec next = spec;
    // A custom size is stored as "Custom"; any other size as its page size key.
    next.paper =
        chosen.pageSize().id() == QPageSize::Custom ? QStringLiteral("Custom") : chosen.pageSize().key();
    next.paperWidth = size.width();
    next.paperHeight = size.height();
    next.orientation =
        chosen.orientation() == QPageLayout::Landscape ? Orientation::Landscape : Orientation::Portrait;
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    next.marginLeft = margins.left();
    next.marginTop = margins.top();
    next.marginRight = margins.right();
    next.marginBottom = margins.bottom();
    // setPage checks the margins and, if they fit, lays the report out again on the new page.
    setPage(next);
}

bool ReportPreviewWindow::setPage(const PageSpec& page)
{
    // With a 210 mm wide page, left plus right margins of 210 mm or more leave no room and are
    // refused.
    if (page.marginLeft + page.marginRight >= page.width() ||
        page.marginTop + page.marginBottom >= page.height()) {
        ui::prompter().error(QStringLiteral("The margins leave no room on the page!"));
        return false;
    }
    document_.page = page;
    restart();
    return true;
}

void ReportPreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Page-width zoom depends on the viewport size, so it is applied again on every resize and
    // show.
    if (zoomPercent_ == 0)
        applyZoom();
}

void ReportPreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (zoomPercent_ == 0)
        applyZoom();
}

} // namespace reports
