#pragma once

#include "db/waiting.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace dialogs {

// The small window that names what the program waits for, shows how long it
// has waited and offers Cancel. Escape and closing the window cancel too.
class WaitWindow : public QDialog
{
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* parent = nullptr);

    // Where the window comes up over the window the user was working in: in
    // its middle, or in its lower right corner (out of the way of a grid
    // the user reads while rows come in).
    enum class Place { Middle, Corner };
    // Shows the window for `wait` (or brings it up to date).
    void showFor(db::Wait& wait, Place place = Place::Middle);
    void update(const db::Wait& wait);

    QPushButton* cancelButton() const { return cancel_; }
    QString statementText() const;

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel* what_;
    QLabel* elapsed_;
    QPushButton* cancel_;
};

// The waiting UI the program runs with. A call that takes more than a moment
// waits in a local event loop that paints but holds the user's input back;
// after about half a second the WaitWindow comes up, application-modal, and
// its Cancel interrupts the statement (and ends a long operation).
class GuiWaitUi : public db::WaitUi
{
public:
    static constexpr int kShowAfterMs = 500;

    GuiWaitUi();
    ~GuiWaitUi() override;

    void waitFor(db::Wait& wait) override;
    // The window comes up without modality; input goes on to what `accepts`
    // lets through, to this window and to popup menus, and nowhere else.
    void waitAlongside(db::Wait& wait, const std::function<bool(const QObject*)>& accepts) override;
    void between(db::Wait& operation) override;
    void operationEnded() override;
    void connectionTrouble(const QString& message) override;

    // The window while it is shown, else nullptr (the one of waitAlongside
    // when only that one is up).
    WaitWindow* visibleWindow() const;

private:
    WaitWindow& window();
    void hideUnlessInOperation();

    std::unique_ptr<WaitWindow> window_;
    std::unique_ptr<WaitWindow> alongside_;
    QTimer* ticker_ = nullptr;
    db::Wait* current_ = nullptr;
    bool inOperation_ = false;
};

// Installs a GuiWaitUi while it lives.
class InstalledWaitUi
{
public:
    InstalledWaitUi();
    ~InstalledWaitUi();
    InstalledWaitUi(const InstalledWaitUi&) = delete;
    InstalledWaitUi& operator=(const InstalledWaitUi&) = delete;

    GuiWaitUi& ui() { return ui_; }

private:
    GuiWaitUi ui_;
    db::WaitUi* previous_;
};

} // namespace dialogs
