#pragma once
// Work on several threads whose results are taken in the order it was given:
// the calling thread reads (records of the result set, entries of a folder),
// hands the work out as tasks and takes their results ticket by ticket.
// Nothing but the tasks runs on the other threads, so what they touch must
// be theirs alone until the task's ticket has been awaited.
//
// While the caller waits for a ticket it runs the earliest task nobody has
// taken yet itself, so waiting is never slower than working alone, and with
// no threads at all every task runs on the calling thread, inside Await.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mavora {

// The one thread budget of the program's walks: how many threads besides
// the calling one a walk gets. forced, when 0 or more, is the answer (tests
// force the threaded paths on any machine, benchmarks compare). Otherwise one
// per processor core that other programs leave free (the load average of the
// last minute tells), at most most; none on a single core or on a machine
// that is busy already, where more threads would only take turns on the same
// cores and cost the hand-over.
int WorkerThreads(int forced, int most);

class OrderedWork {
public:
    // A task runs once, on a worker (1 .. Threads()) or on the calling thread
    // (0): the number lets it pick state of its own, such as a counter.
    using Task = std::function<void(size_t worker)>;

    // Starts up to threads threads; fewer (or none) when the system gives
    // no more.
    explicit OrderedWork(int threads);
    // Drops what was not taken and waits for the running tasks.
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    size_t Threads() const { return m_threads.size(); }

    // Queues task; its ticket is the number of tasks added before it.
    size_t Add(Task task);
    // Returns once the task of ticket has run, and raises what it threw.
    // Await the tickets in order: awaiting one forgets the finished tasks
    // before it, and a forgotten (or dropped) ticket returns at once.
    void Await(size_t ticket);
    // Tasks not yet taken are dropped (never run); returns once the running
    // ones have ended. The tickets go on from where they were.
    void Drop();

private:
    struct Slot {
        Task task;
        bool done = false;
        std::exception_ptr failure;
    };

    Slot& At(size_t ticket) { return m_slots[ticket - m_first]; }
    size_t End() const { return m_first + m_slots.size(); }
    // Runs the task of ticket m_next (taken under lock, which is held again
    // on return) as worker.
    void RunNext(std::unique_lock<std::mutex>& lock, size_t worker);
    void Loop(size_t worker);

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a task was added, or the end
    std::condition_variable m_done;  // a task has run
    std::deque<Slot> m_slots;        // tickets m_first, m_first + 1, ...
    size_t m_first = 0;
    size_t m_next = 0;  // the first ticket not taken
    size_t m_running = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

}  // namespace mavora
