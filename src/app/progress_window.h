#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;

namespace app {

// The progress window of long operations: a small fixed window without
// title-bar buttons, centred on the window that owns it, with one progress
// bar. The caller sets the caption (setWindowTitle) and the maximum, shows
// it, moves the bar after each step and frees it at the end.
class TfrmProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* owner);

    QProgressBar* progressBar() const { return bar_; }
    void setMaximum(int maximum);
    // Moves the bar and repaints the window at once.
    void setPosition(int position);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QProgressBar* bar_;
    QElapsedTimer painted_; // since the bar was last painted
};

} // namespace app
