// A thread's message queue ends with the thread, as on Windows: a thread that ends (or every thread
// of a process that ends) leaves no queue behind, so the window system does not grow with every
// program run, and a later thread that is given the same id starts with an empty queue instead of
// the dead thread's timers, posted messages or quit flag. What others still wait to have sent to
// the dead thread is answered with 0, so that no sender waits for ever.
#include <algorithm>
#include <vector>

#include "window_system.h"

namespace pf::user {

namespace {

void DropQueuesLocked(WindowSystem& sys, const std::vector<DWORD>& threads) {
    for (DWORD thread : threads) {
        auto it = sys.queues.find(thread);
        if (it == sys.queues.end()) continue;
        std::unique_ptr<Queue> queue = std::move(it->second);
        sys.queues.erase(it);
        for (const std::shared_ptr<SentMessage>& sm : queue->sent) {
            sm->done = true;
            sm->result = 0;
            if (sm->notify) continue;
            auto sender = sys.queues.find(sm->senderThread);
            if (sender != sys.queues.end()) WakeQueueLocked(*sender->second);
        }
    }
}

}  // namespace

void DropThreadQueue(DWORD threadId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    DropQueuesLocked(sys, {threadId});
}

void DropProcessQueues(DWORD processId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    std::vector<DWORD> threads;
    for (const auto& [thread, queue] : sys.queues)
        if (queue->processId == processId) threads.push_back(thread);
    DropQueuesLocked(sys, threads);
}

}  // namespace pf::user
