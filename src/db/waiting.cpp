#include "db/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

namespace {

// A call shorter than this never enters the waiting UI: most statements end
// well within it, and a frame or two without painting goes unseen.
constexpr auto kQuickCall = std::chrono::milliseconds(20);
// A long operation paints between its statements at most this often.
constexpr qint64 kPaintEvery = 30;

WaitUi* g_ui = nullptr;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What the GUI thread and the worker share for one call.
struct CallState
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr error;
    std::function<void()> wake;

    void finish(std::exception_ptr e)
    {
        std::lock_guard lock(mutex);
        error = std::move(e);
        done = true;
        if (wake)
            wake();
        changed.notify_all();
    }
};

// One thread that carries out blocking calls, one at a time.
class Worker
{
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wakeUp_.notify_one();
        thread_.join();
    }

    bool busy() const { return busy_; }

    void start(std::function<void()> job)
    {
        busy_ = true;
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        wakeUp_.notify_one();
    }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            wakeUp_.wait(lock, [this] { return quit_ || job_; });
            if (!job_)
                return;
            std::function<void()> job = std::move(job_);
            job_ = nullptr;
            lock.unlock();
            job();
            busy_ = false;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::function<void()> job_;
    std::atomic<bool> busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Workers for the GUI thread's calls: one does nearly everything; a call made
// while another waits (a timer during a long statement) takes a second.
Worker& idleWorker()
{
    static std::vector<std::unique_ptr<Worker>> workers;
    for (const auto& worker : workers) {
        if (!worker->busy())
            return *worker;
    }
    workers.push_back(std::make_unique<Worker>());
    return *workers.back();
}

// How long an interrupted call may take to end before it is aborted.
constexpr auto kInterruptGrace = std::chrono::seconds(10);

// Cancels a call from a thread of its own: interrupting may mean connecting,
// which takes as long as the network lets it.
void cancelAside(std::shared_ptr<CallState> state, BlockingCall call)
{
    std::thread([state = std::move(state), call = std::move(call)] {
        bool finished;
        {
            std::lock_guard lock(state->mutex);
            finished = state->done;
            // Entered while the call still runs: the connection's next call
            // waits until this interrupt has ended, so it never reaches that one.
            if (!finished && call.gate)
                call.gate->enter();
        }
        // A call that ended meanwhile is left alone: the interrupt would
        // reach whatever its connection runs next.
        const bool told = !finished && call.interrupt && call.interrupt();
        if (!finished && call.gate)
            call.gate->leave();
        std::unique_lock lock(state->mutex);
        if (told)
            state->changed.wait_for(lock, kInterruptGrace, [&] { return state->done; });
        // Under the lock: the call can't end (and its connection close) meanwhile.
        if (!state->done && call.abort)
            call.abort();
    }).detach();
}

} // namespace

// ---- long operations -----------------------------------------------------------

class LongOperation::State : public Wait
{
public:
    explicit State(QString caption) : caption_(std::move(caption)) { timer_.start(); }

    QString what() const override
    {
        return current_.isEmpty() ? caption_ : caption_ + QLatin1Char('\n') + current_;
    }
    qint64 elapsed() const override { return timer_.elapsed(); }
    bool finished() const override { return false; }
    void onFinished(std::function<void()>) override {}
    void cancel() override
    {
        cancelled_ = true;
        if (currentState_)
            cancelAside(std::move(currentState_), std::move(currentCall_));
        currentState_.reset();
    }
    bool cancelled() const override { return cancelled_; }

    // Between statements: paints now and then once the operation is long.
    void afterCall()
    {
        current_.clear();
        currentState_.reset();
        if (!g_ui || timer_.elapsed() < 500)
            return;
        if (sincePaint_.isValid() && sincePaint_.elapsed() < kPaintEvery)
            return;
        shown_ = true;
        g_ui->between(*this);
        sincePaint_.start();
    }

    QString caption_;
    QString current_;
    std::shared_ptr<CallState> currentState_; // the call that runs now, if any
    BlockingCall currentCall_;
    QElapsedTimer timer_;
    QElapsedTimer sincePaint_;
    bool cancelled_ = false;
    bool shown_ = false;
    bool troubleTold_ = false;
};

namespace {

LongOperation::State* g_operation = nullptr;

// The wait of one call, as the waiting UI sees it.
class CallWait : public Wait
{
public:
    CallWait(std::shared_ptr<CallState> state, const BlockingCall& call, LongOperation::State* operation)
        : state_(std::move(state)), call_(call), operation_(operation)
    {
        timer_.start();
    }

    QString what() const override { return operation_ ? operation_->what() : call_.what; }
    qint64 elapsed() const override { return operation_ ? operation_->elapsed() : timer_.elapsed(); }
    bool finished() const override
    {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    void onFinished(std::function<void()> wake) override
    {
        std::lock_guard lock(state_->mutex);
        state_->wake = std::move(wake);
        if (state_->done && state_->wake)
            state_->wake();
    }
    void cancel() override
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        if (operation_) {
            operation_->cancelled_ = true;
            operation_->currentState_.reset();
        }
        cancelAside(state_, call_);
    }
    bool cancelled() const override { return cancelled_; }

private:
    std::shared_ptr<CallState> state_;
    const BlockingCall& call_;
    LongOperation::State* operation_;
    QElapsedTimer timer_;
    bool cancelled_ = false;
};

} // namespace

LongOperation::LongOperation(const QString& caption)
{
    // Off the GUI thread an operation has a state of its own that nobody shows.
    const bool gui = onGuiThread();
    outermost_ = !gui || g_operation == nullptr;
    state_ = outermost_ ? new State(caption) : g_operation;
    if (gui && outermost_)
        g_operation = state_;
}

LongOperation::~LongOperation()
{
    if (!outermost_)
        return;
    if (g_operation == state_) {
        g_operation = nullptr;
        if (state_->shown_ && g_ui)
            g_ui->operationEnded();
    }
    delete state_;
}

bool LongOperation::cancelled() const
{
    return state_->cancelled_;
}

// ---- the calls ---------------------------------------------------------------

void InterruptGate::enter()
{
    std::lock_guard lock(mutex_);
    ++inside_;
}

void InterruptGate::leave()
{
    std::lock_guard lock(mutex_);
    if (--inside_ == 0)
        cleared_.notify_all();
}

void InterruptGate::waitClear()
{
    std::unique_lock lock(mutex_);
    cleared_.wait(lock, [this] { return inside_ == 0; });
}

void setWaitUi(WaitUi* ui)
{
    g_ui = ui;
}

WaitUi* waitUi()
{
    return g_ui;
}

void runBlocking(const BlockingCall& call)
{
    if (!g_ui || !onGuiThread()) {
        if (call.gate)
            call.gate->waitClear();
        call.run();
        return;
    }

    LongOperation::State* operation = g_operation;
    auto state = std::make_shared<CallState>();
    if (operation) {
        operation->current_ = call.what;
        operation->currentState_ = state;
        operation->currentCall_ = call;
    }

    idleWorker().start([state, run = call.run, gate = call.gate] {
        std::exception_ptr error;
        try {
            if (gate)
                gate->waitClear();
            run();
        } catch (...) {
            error = std::current_exception();
        }
        state->finish(std::move(error));
    });

    bool done;
    {
        std::unique_lock lock(state->mutex);
        done = state->changed.wait_for(lock, kQuickCall, [&] { return state->done; });
    }
    if (!done) {
        CallWait wait(state, call, operation);
        if (call.inputTo)
            g_ui->waitAlongside(wait, call.inputTo);
        else
            g_ui->waitFor(wait);
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->done; });
        state->wake = nullptr;
    }

    if (operation && g_operation == operation)
        operation->afterCall();
    if (state->error)
        std::rethrow_exception(state->error);
}

void noteConnectionTrouble(const QString& message)
{
    if (!g_ui || !onGuiThread())
        return;
    if (g_operation) {
        if (g_operation->troubleTold_)
            return;
        g_operation->troubleTold_ = true;
    }
    g_ui->connectionTrouble(message);
}

} // namespace db
