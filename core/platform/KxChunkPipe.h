#pragma once
// A producer thread that works ahead of its consumer: what the producer makes is handed
// over a chunk at a time (one lock per chunk, not per item), and only a few chunks may
// wait, so the producer never runs far ahead — where an item holds a resource (an open
// file), few are held at once.
//
//     kx::TChunkPipe<TItem> pipe(32, 4, [](kx::TChunkPipe<TItem>::TSink &sink) {
//         while (...) if (!sink.Put(MakeItem())) return; // false: the consumer stopped
//     });
//     pipe.ForEach([](TItem &item) { ... });
//
// Where making an item has a cheap part that fixes the order (listing) and a dear one
// that does not (reading), worker threads can do the dear part a chunk at a time, several
// chunks at once, while the consumer still gets the chunks in the order the producer
// made them:
//
//     kx::TChunkPipe<TItem> pipe(32, 16, producer, 4, [](std::vector<TItem> &chunk, size_t worker) {
//         for (TItem &item : chunk) Finish(item, state[worker]); // worker: 0 … workers
//     });
//
// While the chunk it comes to is being worked, the consumer works chunks no worker has
// taken yet (as worker number `workers`), so it waits only when every chunk made is in
// work. The waiting chunks then count every chunk made and not yet consumed.
//
// ForEach runs on the calling thread; an exception of the producer is raised there once
// the items made before it are consumed, one of a worker once the chunks before its
// chunk are consumed. When ForEach ends, by an exception of its callback too, the
// producer and the workers are stopped and joined, and items not consumed are destroyed.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kx {

template <class T>
class TChunkPipe
{
public:
    class TSink
    {
    public:
        // Hands over an item; false once the consumer has stopped, so the producer can end.
        bool Put(T &&item)
        {
            m_chunk.push_back(std::move(item));
            return m_chunk.size() < m_pipe.m_chunkSize || Flush();
        }

    private:
        friend class TChunkPipe;
        explicit TSink(TChunkPipe &pipe) : m_pipe(pipe) { m_chunk.reserve(pipe.m_chunkSize); }
        bool Flush()
        {
            if (m_chunk.empty())
                return true;
            const bool taken = m_pipe.Push(std::move(m_chunk));
            m_chunk = std::vector<T>();
            m_chunk.reserve(m_pipe.m_chunkSize);
            return taken;
        }

        TChunkPipe &m_pipe;
        std::vector<T> m_chunk;
    };
    using TProducer = std::function<void(TSink &sink)>;
    using TWork = std::function<void(std::vector<T> &chunk, size_t worker)>;

    TChunkPipe(size_t chunkSize, size_t maxWaitingChunks, TProducer producer, size_t workers = 0, TWork work = {})
        : m_chunkSize(chunkSize ? chunkSize : 1), m_maxWaiting(maxWaitingChunks ? maxWaitingChunks : 1),
          m_producer(std::move(producer)), m_work(std::move(work)), m_workers(m_work ? workers : 0)
    {}
    ~TChunkPipe() { StopAndJoin(); }
    TChunkPipe(const TChunkPipe &) = delete;
    TChunkPipe &operator=(const TChunkPipe &) = delete;

    // Starts the producer and calls `consume` for every item it makes, in its order.
    template <class Consume>
    void ForEach(Consume &&consume)
    {
        struct TStopOnExit
        {
            TChunkPipe &Pipe;
            ~TStopOnExit() { Pipe.StopAndJoin(); }
        } stopOnExit{*this};
        m_thread = std::thread([this] { Produce(); });
        // A worker that cannot be started leaves its share to the others, or to the consumer.
        for (size_t worker = 0; worker < m_workers; ++worker) {
            try {
                m_workerThreads.emplace_back([this, worker] { Work(worker); });
            } catch (const std::system_error &) {
                break;
            }
        }
        std::vector<T> chunk;
        std::exception_ptr failure;
        while (Pop(chunk, failure)) {
            if (failure)
                std::rethrow_exception(failure);
            for (T &item : chunk)
                consume(item);
            chunk.clear();
        }
        StopAndJoin();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    struct TChunk
    {
        std::vector<T> Items;
        bool Done = false; // worked, or made so
        std::exception_ptr Failure;
    };

    void Produce()
    {
        // What was made before a failure still reaches the consumer, then the failure.
        TSink sink(*this);
        try {
            m_producer(sink);
        } catch (...) {
            m_failure = std::current_exception();
        }
        try {
            sink.Flush();
        } catch (...) {
            if (!m_failure)
                m_failure = std::current_exception();
        }
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_readable.notify_one();
        m_workable.notify_all();
    }

    void Work(size_t worker)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_workable.wait(lock, [this] { return m_stopped || m_toWork < m_chunks.size() || m_finished; });
            if (m_stopped || m_toWork == m_chunks.size())
                return;
            WorkOn(m_chunks[m_toWork++], worker, lock);
        }
    }

    // Works a chunk taken under the lock, without it; the chunk stays in its place (a
    // deque keeps its elements where they are as chunks come and go at its ends).
    void WorkOn(TChunk &chunk, size_t worker, std::unique_lock<std::mutex> &lock)
    {
        lock.unlock();
        try {
            m_work(chunk.Items, worker);
        } catch (...) {
            chunk.Failure = std::current_exception();
        }
        lock.lock();
        chunk.Done = true;
        // The consumer waits on the first chunk only: a chunk done behind it need not
        // wake it (a wake-up for nothing costs a switch of threads per chunk).
        if (&chunk == &m_chunks.front())
            m_readable.notify_one();
    }

    bool Push(std::vector<T> &&chunk)
    {
        std::unique_lock lock(m_mutex);
        m_writable.wait(lock, [this] { return m_stopped || m_chunks.size() < m_maxWaiting; });
        if (m_stopped)
            return false;
        m_chunks.push_back({std::move(chunk), !m_work, nullptr});
        if (m_work)
            m_workable.notify_one();
        // Without workers the chunk is ready; with them, a consumer that waits has every
        // chunk in work, and waits for the first: only a chunk that is the first is news.
        if (!m_work || m_chunks.size() == 1)
            m_readable.notify_one();
        return true;
    }

    // The next chunk, worked; false when all are consumed. While the first chunk is being
    // worked, the consumer works the next chunk no one has taken rather than wait.
    bool Pop(std::vector<T> &chunk, std::exception_ptr &failure)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_chunks.empty() && m_chunks.front().Done)
                break;
            if (m_chunks.empty() && m_finished)
                return false;
            if (m_toWork < m_chunks.size())
                WorkOn(m_chunks[m_toWork++], m_workers, lock);
            else
                m_readable.wait(lock);
        }
        chunk = std::move(m_chunks.front().Items);
        failure = m_chunks.front().Failure;
        m_chunks.pop_front();
        if (m_work)
            --m_toWork;
        // The producer goes on once half the chunks are taken, not at every one: it then
        // makes several chunks a time it runs.
        if (m_chunks.size() <= m_maxWaiting / 2)
            m_writable.notify_one();
        return true;
    }

    void StopAndJoin()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_writable.notify_all();
            m_workable.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        for (std::thread &worker : m_workerThreads)
            worker.join();
        m_workerThreads.clear();
        m_chunks.clear();
        m_toWork = 0;
    }

    const size_t m_chunkSize;
    const size_t m_maxWaiting;
    TProducer m_producer;
    TWork m_work;
    const size_t m_workers;
    std::thread m_thread;
    std::vector<std::thread> m_workerThreads;
    std::mutex m_mutex;
    std::condition_variable m_readable; // a chunk waits, or the producer finished
    std::condition_variable m_writable; // room for a chunk, or the consumer stopped
    std::condition_variable m_workable; // a chunk to work, or the producer finished or stopped
    std::deque<TChunk> m_chunks;        // in the order made
    size_t m_toWork = 0;                // the first chunk no one works on, in m_chunks
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_failure; // written by the producer before it finishes
};

} // namespace kx
