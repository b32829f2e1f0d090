/*
 * Draws the program's logo from an SVG resource into a pixmap and shows it in a frameless splash
 * window. productLogo renders the logo at the requested logical size, scaled to the widget's
 * device pixel ratio. The splash places a 400 by 100 logo inside a thin bordered frame on a white
 * background. showAndPaint centres the window on its screen and paints it at once, so it is
 * visible while start-up work keeps the event loop busy.
 */
#include "app/splash_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initLogoResource()
{
    Q_INIT_RESOURCE(logo);
}

namespace app {

QPixmap productLogo(QSize size, const QWidget* widget)
{
    initLogoResource();
    // A size of 400 by 100 at ratio 2 gives an 800 by 200 pixmap that still draws as 400 by 100.
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/logo.svg"));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stretched to the size asked for.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(444, 153);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    QPalette border = frame->palette();
    border.setColor(QPalette::WindowText, QColor(0xb8, 0xc4, 0xd2));
    frame->setPalette(border);

    logo_ = new QLabel(frame);
    logo_->setFixedSize(400, 100);
    logo_->setScaledContents(true);
    logo_->setPixmap(productLogo(logo_->size(), this));

    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(logo_, 0, Qt::AlignCenter);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(frame);
}

void TfrmSplash::showAndPaint()
{
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    repaint();
    // Handles pending show and paint events without letting clicks or keys through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace app
