#include "core/platform/KxShareOut.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kx {

namespace {

// What the threads share: it lives until the last of them lets go, also a helper
// that starts after the caller returned.
struct TShared
{
    TShared(int parts, const std::function<void(int)> &work) : Parts(parts), Work(work) {}

    // Runs parts until none is left unclaimed.
    void Claim()
    {
        for (int part = Next.fetch_add(1); part < Parts; part = Next.fetch_add(1)) {
            Work(part);
            if (Done.fetch_add(1) + 1 == Parts) {
                const std::lock_guard lock(Mutex);
                AllDone.notify_all();
            }
        }
    }

    const int Parts;
    const std::function<void(int)> &Work; // used only while parts are left, when the caller waits
    std::atomic<int> Next{0};
    std::atomic<int> Done{0};
    std::mutex Mutex;
    std::condition_variable AllDone;
};

} // namespace

void ShareOut(int parts, int helpers, const std::function<void(int part)> &work)
{
    if (parts <= 0)
        return;
    auto shared = std::make_shared<TShared>(parts, work);
    for (int i = 0; i < helpers && i < parts - 1; ++i)
        QThreadPool::globalInstance()->start([shared] { shared->Claim(); });
    shared->Claim();
    std::unique_lock lock(shared->Mutex);
    shared->AllDone.wait(lock, [&] { return shared->Done.load() == parts; });
}

} // namespace kx
