#pragma once

#include <QWidget>

class QLabel;

namespace app {

// The product logo, drawn at `size` device-independent pixels for `widget`'s
// screen. The splash and the about box show it.
QPixmap productLogo(QSize size, const QWidget* widget);

// The splash window shown while the server list loads: borderless, white,
// 444 x 153, centred on the screen, the logo (400 x 100) inside a frame.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Shows the window centred on the screen and paints it at once.
    void showAndPaint();

    QLabel* logo() const { return logo_; }

private:
    QLabel* logo_;
};

} // namespace app
