/*
 * Add appends a slot under the mutex and wakes one worker. Workers in Loop, and a waiting caller
 * in Await, both take the lowest untaken ticket through RunNext, which runs the task unlocked and
 * records its end and its exception in the slot. Await trims finished slots from the front, Drop
 * retires untaken ones, and the destructor drops, raises m_quit and joins.
 */
#include "shared/OrderedWork.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace mavora {

int WorkerThreads(int forced, int most) {
    if (forced >= 0) return forced;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2 || most < 1) return 0;
    double load = 0;
    // Example: 8 cores, a one-minute load of 5.3 and most 4 give idle 2.7 and so 2 threads; a load
    // above 7 gives none. Without a load figure every core counts as idle.
    const double idle = ::getloadavg(&load, 1) == 1 ? double(cores) - load : double(cores);
    return idle < 1 ? 0 : int(std::min(idle, double(most)));
}

OrderedWork::OrderedWork(int threads) {
    try {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, worker = size_t(i) + 1] { Loop(worker); });
    } catch (const std::system_error&) {
        // Fewer threads; with none the caller runs every task.
    }
}

OrderedWork::~OrderedWork() {
    Drop();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

size_t OrderedWork::Add(Task task) {
    size_t ticket;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ticket = End();
        m_slots.push_back({std::move(task), false, nullptr});
    }
    if (!m_threads.empty()) m_wake.notify_one();
    return ticket;
}

void OrderedWork::RunNext(std::unique_lock<std::mutex>& lock, size_t worker) {
    const size_t ticket = m_next++;
    Task task = std::move(At(ticket).task);
    ++m_running;
    lock.unlock();
    std::exception_ptr failure;
    try {
        task(worker);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    --m_running;
    // Looked up again because Await may have trimmed earlier slots and moved m_first while the
    // lock was released.
    Slot& slot = At(ticket);
    slot.done = true;
    slot.failure = failure;
    m_done.notify_all();
}

void OrderedWork::Loop(size_t worker) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || m_next < End(); });
        if (m_quit) return;
        RunNext(lock, worker);
    }
}

void OrderedWork::Await(size_t ticket) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ticket < m_first) return;  // awaited before
    while (!At(ticket).done) {
        // With no worker threads, this is where every task runs: after tickets 0 and 1 are added,
        // Await(1) runs 0 and then 1 as worker 0.
        if (m_next < End())
            RunNext(lock, 0);
        else
            m_done.wait(lock);
    }
    const std::exception_ptr failure = At(ticket).failure;
    // The tickets before this one are done with (the caller awaits in order).
    while (m_first < ticket && m_first < m_next && m_slots.front().done) {
        m_slots.pop_front();
        ++m_first;
    }
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
}

void OrderedWork::Drop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (size_t ticket = m_next; ticket < End(); ++ticket) {
        At(ticket).task = nullptr;
        At(ticket).done = true;
    }
    m_next = End();
    // RunNext still writes into its slot after the task ends, so the slots are cleared only once
    // nothing runs.
    m_done.wait(lock, [&] { return m_running == 0; });
    m_first = End();
    m_slots.clear();
}

}  // namespace mavora
