#include "app/progress_window.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

namespace app {

TfrmProgress::TfrmProgress(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(bar_);
    setFixedSize(360, layout->sizeHint().height());
}

void TfrmProgress::setMaximum(int maximum)
{
    bar_->setMaximum(maximum);
}

void TfrmProgress::setPosition(int position)
{
    bar_->setValue(position);
    // Painting after every step would cost more than the steps of a fast
    // loop: paint a few dozen times a second, and always the last step.
    if (painted_.isValid() && painted_.elapsed() < 40 && position < bar_->maximum())
        return;
    painted_.start();
    repaint();
    // Let the window system map and show the window during a long loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

} // namespace app
