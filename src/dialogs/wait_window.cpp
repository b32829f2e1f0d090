/*
 * Shows what the program is waiting for while a db::Wait runs, keeping the event loop turning.
 * GuiWaitUi::waitFor blocks its caller in a nested loop: for a delay no input is handled, then an
 * application-modal WaitWindow shows the statement, a clock refreshed every tick, and a Cancel
 * that asks the wait to stop. waitAlongside shows a separate non-modal window in a corner while an
 * InputGate holds back input the caller does not accept. between and operationEnded keep the
 * window up across a longer operation, and InstalledWaitUi makes a GuiWaitUi the db layer's wait
 * UI for its own lifetime.
 */
#include "dialogs/wait_window.h"

#include "ui/prompter.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr int kShownCharacters = 400;
constexpr int kTickMs = 100;

// simplified turns runs of whitespace, newlines included, into single spaces; a 1000-character
// statement shows as its first 400 characters plus "...".
QString shortened(const QString& text)
{
    QString shown = text.simplified();
    if (shown.size() > kShownCharacters)
        shown = shown.left(kShownCharacters) + QStringLiteral("...");
    return shown;
}

// Under a minute tenths are shown: 12345 ms is "Waiting for 12.3 s". From then on minutes and
// padded seconds: 125000 ms is 125 s, "Waiting for 2:05 min".
QString elapsedText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 60)
        return QStringLiteral("Waiting for %1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    return QStringLiteral("Waiting for %1:%2 min")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Only presses, clicks, scrolls, keys and touches count as input; paint, timer and all other
// events always pass the gate.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Holds back the user's input except to what the caller lets through, the
// waiting window and popup menus.
class InputGate : public QObject
{
public:
    // accepts is held by reference, so the function object must outlive the gate; waitAlongside
    // keeps both in one scope.
    InputGate(const std::function<bool(const QObject*)>& accepts, const QWidget* window)
        : accepts_(accepts), window_(window)
    {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Input reaches a window first, which hands it on to the widget it is
        // for; the gate decides there.
        if (!isUserInput(event->type()) || receiver->isWindowType() || accepts_(receiver))
            return false;
        // A receiver that is not a window, not accepted and not a widget is blocked; a widget
        // passes when its top-level window is the waiting window or a popup, so Cancel and any
        // open menu still work.
        if (const auto* widget = qobject_cast<const QWidget*>(receiver)) {
            const QWidget* top = widget->window();
            if (top == window_ || top->windowType() == Qt::Popup)
                return false;
        }
        // Returning true swallows the event.
        return true;
    }

private:
    const std::function<bool(const QObject*)>& accepts_;
    const QWidget* window_;
};

} // namespace

// ---- the window -----------------------------------------------------------------

WaitWindow::WaitWindow(QWidget* parent)
    : QDialog(parent), what_(new QLabel(this)), elapsed_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowModality(Qt::ApplicationModal);
    // Title and close button only, with no minimize or maximize; the close button and Escape both
    // end in reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* caption = new QLabel(QStringLiteral("The server is working on:"), this);
    what_->setWordWrap(true);
    // Plain text, since statements may contain '<'.
    what_->setTextFormat(Qt::PlainText);
    what_->setMinimumWidth(380);
    what_->setMaximumWidth(520);
    QFont mono = what_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    what_->setFont(mono);

    // No end is known: the bar only shows that the program is alive.
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumHeight(12);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(elapsed_, 1);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(what_);
    layout->addSpacing(4);
    layout->addWidget(busy);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter presses Cancel.
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &WaitWindow::reject);
}

void WaitWindow::showFor(db::Wait& wait, Place place)
{
    // A cancel asked for before the window appears is shown at once.
    cancel_->setEnabled(!wait.cancelled());
    cancel_->setText(wait.cancelled() ? QStringLiteral("Cancelling...") : QStringLiteral("Cancel"));
    update(wait);
    if (!isVisible()) {
        // Over the window the user was working in.
        if (const QWidget* over = QApplication::activeWindow(); over && over != this) {
            // The size is fixed first, so frameGeometry holds the final size for the placement
            // sums.
            adjustSize();
            if (place == Place::Corner) {
                constexpr int kMargin = 24;
                const QRect inside = over->geometry();
                // Bottom right of the active window, 24 px in: with its right edge at 1000 and a
                // frame 400 wide, x is 1000 - 400 - 24 = 576.
                move(inside.right() - frameGeometry().width() - kMargin,
                     inside.bottom() - frameGeometry().height() - kMargin);
            } else {
                // Otherwise the window is centred on the active one; placement runs only while
                // hidden, so a shown window is never moved.
                move(over->frameGeometry().center() - rect().center());
            }
        }
        show();
        raise();
    }
}

void WaitWindow::update(const db::Wait& wait)
{
    const QString what = shortened(wait.what());
    // The label is reset only when the text changes, since update runs on every tick.
    if (what_->text() != what)
        what_->setText(what);
    elapsed_->setText(elapsedText(wait.elapsed()));
    // Once cancelled, the button stays disabled with "Cancelling..." until the wait ends.
    if (wait.cancelled() && cancel_->isEnabled()) {
        cancel_->setEnabled(false);
        cancel_->setText(QStringLiteral("Cancelling..."));
    }
}

QString WaitWindow::statementText() const
{
    // The shown text, already simplified and shortened.
    return what_->text();
}

// Replaces QDialog's closing: Cancel, Escape and the close button only emit cancelRequested, and
// only while Cancel is enabled.
void WaitWindow::reject()
{
    // The window stays until what it waits for has ended.
    if (cancel_->isEnabled())
        emit cancelRequested();
}

// ---- the waiting UI ----------------------------------------------------------------

GuiWaitUi::GuiWaitUi() = default;
// Destroying window_ also frees ticker_, its child.
GuiWaitUi::~GuiWaitUi() = default;

WaitWindow& GuiWaitUi::window()
{
    // Built on first need; the cancel handler and the ticker are wired once and act on whichever
    // wait is current_ when they fire.
    if (!window_) {
        window_ = std::make_unique<WaitWindow>();
        QObject::connect(window_.get(), &WaitWindow::cancelRequested, window_.get(), [this] {
            if (current_) {
                current_->cancel();
                window_->update(*current_);
            }
        });
        ticker_ = new QTimer(window_.get());
        ticker_->setInterval(kTickMs);
        QObject::connect(ticker_, &QTimer::timeout, window_.get(), [this] {
            if (current_)
                window_->update(*current_);
        });
    }
    return *window_;
}

void GuiWaitUi::waitFor(db::Wait& wait)
{
    // Saved so that a wait started inside another, from a nested loop, gives the outer one back
    // when it returns.
    db::Wait* const outer = current_;
    current_ = &wait;

    QEventLoop loop;
    // The quit is queued, so a finish reported before exec starts still ends the loop once it
    // runs; the loops below recheck finished() because other quits can arrive.
    wait.onFinished([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });

    const bool shown = window_ && window_->isVisible();
    if (!shown && !wait.finished()) {
        // Painting goes on; clicks and keys wait until the call is over.
        const qint64 left = kShowAfterMs - wait.elapsed();
        if (left > 0) {
            QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
            // Ended by the timer or by the finish, whichever comes first.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (!wait.finished()) {
        // The window is application-modal: only its Cancel takes input now.
        window().showFor(wait);
        // The ticker refreshes the text and the clock every 100 ms.
        ticker_->start();
        while (!wait.finished())
            loop.exec();
        ticker_->stop();
    }
    // The callback captures loop, which dies with this call, so it is cleared before returning.
    wait.onFinished(nullptr);

    current_ = outer;
    // Inside between, inOperation_ keeps the window up after an inner wait.
    hideUnlessInOperation();
}

void GuiWaitUi::waitAlongside(db::Wait& wait, const std::function<bool(const QObject*)>& accepts)
{
    if (!alongside_) {
        alongside_ = std::make_unique<WaitWindow>();
        // Non-modal so the rest of the program can still take input, which the gate filters.
        alongside_->setWindowModality(Qt::NonModal);
    }
    WaitWindow* window = alongside_.get();
    // A long operation's window would hold the grid back; this one stands for it.
    if (window_ && window_->isVisible())
        window_->hide();
    InputGate gate(accepts, window);
    // Installed on the application, so it sees every event before its receiver does.
    qApp->installEventFilter(&gate);

    QEventLoop loop;
    wait.onFinished([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    // The handler captures wait by reference, so it is disconnected before this call returns.
    const QMetaObject::Connection cancel =
        QObject::connect(window, &WaitWindow::cancelRequested, window, [window, &wait] {
            wait.cancel();
            window->update(wait);
        });
    QTimer ticker;
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, window, [window, &wait] {
        // Shown after the same delay as in waitFor; showFor places the window only while it is
        // hidden, so later ticks just refresh it.
        if (wait.elapsed() >= kShowAfterMs && !wait.finished())
            window->showFor(wait, WaitWindow::Place::Corner);
    });
    ticker.start();
    while (!wait.finished())
        loop.exec();
    ticker.stop();
    wait.onFinished(nullptr);
    QObject::disconnect(cancel);
    window->hide();
    qApp->removeEventFilter(&gate);
}

void GuiWaitUi::between(db::Wait& operation)
{
    // Starts a longer operation: the window shows at once and stays until operationEnded, whatever
    // waits run inside.
    inOperation_ = true;
    current_ = &operation;
    window().showFor(operation);
    // Lets the new window paint before the caller goes back to its work.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiWaitUi::operationEnded()
{
    inOperation_ = false;
    current_ = nullptr;
    hideUnlessInOperation();
}

void GuiWaitUi::hideUnlessInOperation()
{
    // Hidden only when no operation runs and no wait is current.
    if (window_ && !inOperation_ && !current_ && window_->isVisible())
        window_->hide();
}

void GuiWaitUi::connectionTrouble(const QString& message)
{
    ui::prompter().error(message);
}

WaitWindow* GuiWaitUi::visibleWindow() const
{
    // When both windows are visible, the main one is returned.
    if (window_ && window_->isVisible())
        return window_.get();
    return alongside_ && alongside_->isVisible() ? alongside_.get() : nullptr;
}

// Makes ui_ the db layer's wait UI and keeps the previous one for the destructor to put back;
// nested installs unwind correctly when destroyed in reverse order.
InstalledWaitUi::InstalledWaitUi() : previous_(db::waitUi())
{
    db::setWaitUi(&ui_);
}

InstalledWaitUi::~InstalledWaitUi()
{
    db::setWaitUi(previous_);
}

} // namespace dialogs
