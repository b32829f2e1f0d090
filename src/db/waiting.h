#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace db {

// A blocking client call the program is waiting for, as a waiting window sees
// it. Called on the GUI thread, except finished(), which any thread may ask.
class Wait
{
public:
    virtual ~Wait() = default;
    // What runs: the statement, after the long operation's caption when one is going.
    virtual QString what() const = 0;
    // Milliseconds since the wait (or its long operation) began.
    virtual qint64 elapsed() const = 0;
    virtual bool finished() const = 0;
    // Has `wake` called (from any thread) once the call has finished; at once
    // when it already has. Replaces an earlier one.
    virtual void onFinished(std::function<void()> wake) = 0;
    // Interrupts the statement on the server and ends a long operation after it.
    virtual void cancel() = 0;
    virtual bool cancelled() const = 0;
};

// What the program shows while it waits; the GUI installs one. Without one,
// a call blocks where it is made.
class WaitUi
{
public:
    virtual ~WaitUi() = default;
    // Keeps the program painting (input to its windows held back) until
    // `wait.finished()`; offers Cancel once the wait is long.
    virtual void waitFor(Wait& wait) = 0;
    // Between two statements of a long operation: paints and takes a Cancel.
    virtual void between(Wait& operation) = 0;
    // Like waitFor, but the program goes on taking input meant for the
    // receivers `accepts` lets through (a grid scrolling through rows that
    // stream in); the rest of the program's input is held back. The waiting
    // window comes up as in waitFor, without holding those receivers back.
    virtual void waitAlongside(Wait& wait, const std::function<bool(const QObject*)>& accepts)
    {
        (void)accepts;
        waitFor(wait);
    }
    // The long operation is over: its window goes.
    virtual void operationEnded() = 0;
    // A statement sent without a word on failure could not reach the server.
    virtual void connectionTrouble(const QString& message) = 0;
};

// Installs the program's waiting UI (nullptr: calls block where they are made).
void setWaitUi(WaitUi* ui);
WaitUi* waitUi();

// Keeps an interrupt from reaching the call after the one it was meant for.
// Calls on one connection share a gate: an interrupt passes through it only
// while its call still runs, and the next call's `run` starts only once the
// interrupts that passed have ended (told the server, or given up).
class InterruptGate
{
public:
    void enter();
    void leave();
    // Waits until no interrupt is in the gate.
    void waitClear();

private:
    std::mutex mutex_;
    std::condition_variable cleared_;
    int inside_ = 0;
};

// One blocking call: `run` is carried out off the GUI thread. On Cancel,
// `interrupt` runs on a thread of its own and asks the server to end the
// call (false: it could not); when it could not, or the call still runs a
// while later, `abort` makes it return at once.
struct BlockingCall
{
    QString what;
    std::function<void()> run;
    std::function<bool()> interrupt;
    std::function<void()> abort;
    // Shared by the calls on one connection (see InterruptGate); optional.
    std::shared_ptr<InterruptGate> gate;
    // Set: the user's input to these receivers goes on while the call runs
    // (WaitUi::waitAlongside).
    std::function<bool(const QObject*)> inputTo;
};

// Carries out `call.run` so that the program keeps painting while it blocks:
// on a worker thread, the GUI thread waiting in the installed WaitUi. Off the
// GUI thread, or with no WaitUi, it runs right here. What `run` throws is
// thrown here.
void runBlocking(const BlockingCall& call);

// A loop of statements that the user may end (listing tables with their
// counts, a script). While one lives, the waiting window stays up across its
// statements once it has taken about half a second, and Cancel ends it after
// the current statement: the loop asks cancelled() before each statement.
// Operations nest; the outermost one is shown.
class LongOperation
{
public:
    explicit LongOperation(const QString& caption);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    bool cancelled() const;

    class State; // shared with the calls made while it lives

private:
    State* state_;
    bool outermost_;
};

// Tells the user, through the waiting UI, that a statement sent without a
// word on failure could not reach the server; once per long operation.
void noteConnectionTrouble(const QString& message);

} // namespace db
