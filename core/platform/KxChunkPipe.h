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
// ForEach runs on the calling thread; an exception of the producer is raised there once
// the items made before it are consumed. When ForEach ends, by an exception of its
// callback too, the producer is stopped and joined, and items not consumed are destroyed.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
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

    TChunkPipe(size_t chunkSize, size_t maxWaitingChunks, TProducer producer)
        : m_chunkSize(chunkSize ? chunkSize : 1), m_maxWaiting(maxWaitingChunks ? maxWaitingChunks : 1),
          m_producer(std::move(producer))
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
        std::vector<T> chunk;
        while (Pop(chunk)) {
            for (T &item : chunk)
                consume(item);
            chunk.clear();
        }
        StopAndJoin();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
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
    }

    bool Push(std::vector<T> &&chunk)
    {
        std::unique_lock lock(m_mutex);
        m_writable.wait(lock, [this] { return m_stopped || m_chunks.size() < m_maxWaiting; });
        if (m_stopped)
            return false;
        m_chunks.push_back(std::move(chunk));
        m_readable.notify_one();
        return true;
    }

    bool Pop(std::vector<T> &chunk)
    {
        std::unique_lock lock(m_mutex);
        m_readable.wait(lock, [this] { return !m_chunks.empty() || m_finished; });
        if (m_chunks.empty())
            return false;
        chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_writable.notify_one();
        return true;
    }

    void StopAndJoin()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_writable.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        m_chunks.clear();
    }

    const size_t m_chunkSize;
    const size_t m_maxWaiting;
    TProducer m_producer;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_readable; // a chunk waits, or the producer finished
    std::condition_variable m_writable; // room for a chunk, or the consumer stopped
    std::deque<std::vector<T>> m_chunks;
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_failure; // written by the producer before it finishes
};

} // namespace kx
