// The read-ahead pipe: items arrive whole and in order, also where worker threads finish
// them several chunks at once, the producer never runs more than its chunks ahead, and a
// failure on any side ends all without a hang.
#include "core/platform/KxChunkPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using kx::TChunkPipe;

namespace {

// An item that owns something, as a scan's open file does: the count of live ones
// shows what the pipe holds at a time and that nothing is left behind.
struct THeld
{
    explicit THeld(int value, std::atomic<int> &live) : Value(value), Live(&live) { ++live; }
    THeld(THeld &&other) noexcept : Value(other.Value), Live(std::exchange(other.Live, nullptr)) {}
    THeld &operator=(THeld &&) = delete;
    ~THeld()
    {
        if (Live)
            --*Live;
    }
    int Value;
    std::atomic<int> *Live;
};

} // namespace

TEST(ChunkPipeTest, ItemsArriveInOrderAndFewAreHeldAtOnce)
{
    struct TCase
    {
        size_t ChunkSize, Waiting;
        int Items;
        size_t Workers; // 0: no work stage
    };
    for (const TCase c : {TCase{32, 4, 10000, 0}, TCase{1, 1, 50, 0}, TCase{7, 2, 0, 0}, TCase{5, 3, 5, 0},
                          TCase{32, 12, 10000, 4}, TCase{1, 3, 500, 2}, TCase{3, 1, 50, 1}, TCase{7, 4, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.ChunkSize << " " << c.Waiting << " " << c.Items << " " << c.Workers);
        std::atomic<int> live = 0;
        int mostLive = 0;
        // Workers number their items' values (workers are 0 … Workers, the last the consumer).
        std::atomic<bool> badWorker = false;
        TChunkPipe<THeld>::TWork work;
        if (c.Workers > 0)
            work = [&](std::vector<THeld> &chunk, size_t worker) {
                badWorker = badWorker || worker > c.Workers;
                for (THeld &item : chunk)
                    item.Value = -item.Value;
            };
        TChunkPipe<THeld> pipe(
            c.ChunkSize, c.Waiting,
            [&](TChunkPipe<THeld>::TSink &sink) {
                for (int i = 0; i < c.Items; ++i)
                    if (!sink.Put(THeld(i, live)))
                        return;
            },
            c.Workers, work);
        int expected = 0;
        pipe.ForEach([&](THeld &item) {
            EXPECT_EQ(item.Value, c.Workers > 0 ? -expected : expected);
            ++expected;
            mostLive = std::max(mostLive, live.load());
        });
        EXPECT_FALSE(badWorker);
        EXPECT_EQ(expected, c.Items);
        // The chunk being consumed, those waiting, and the one the producer fills.
        EXPECT_LE(mostLive, int(c.ChunkSize * (c.Waiting + 2)));
        EXPECT_EQ(live, 0);
    }
}

TEST(ChunkPipeTest, AProducerFailureComesAfterItsItems)
{
    TChunkPipe<int> pipe(4, 2, [](TChunkPipe<int>::TSink &sink) {
        for (int i = 0; i < 10; ++i)
            sink.Put(int(i));
        throw std::runtime_error("listing failed");
    });
    int consumed = 0;
    EXPECT_THROW(pipe.ForEach([&](int) { ++consumed; }), std::runtime_error);
    EXPECT_EQ(consumed, 10);
}

TEST(ChunkPipeTest, AConsumerFailureStopsTheProducerAndFreesWhatWaits)
{
    std::atomic<int> live = 0;
    std::atomic<bool> producerStopped = false;
    {
        TChunkPipe<THeld> pipe(8, 2, [&](TChunkPipe<THeld>::TSink &sink) {
            for (int i = 0;; ++i)
                if (!sink.Put(THeld(i, live))) {
                    producerStopped = true;
                    return;
                }
        });
        EXPECT_THROW(pipe.ForEach([](THeld &item) {
            if (item.Value == 20)
                throw std::runtime_error("filing failed");
        }),
                     std::runtime_error);
        EXPECT_TRUE(producerStopped);
    }
    EXPECT_EQ(live, 0);
}

TEST(ChunkPipeTest, AWorkerFailureComesAfterTheChunksBeforeItsChunk)
{
    std::atomic<int> live = 0;
    std::atomic<bool> producerStopped = false;
    {
        TChunkPipe<THeld> pipe(
            8, 6,
            [&](TChunkPipe<THeld>::TSink &sink) {
                for (int i = 0;; ++i)
                    if (!sink.Put(THeld(i, live))) {
                        producerStopped = true;
                        return;
                    }
            },
            3,
            [](std::vector<THeld> &chunk, size_t) {
                for (const THeld &item : chunk)
                    if (item.Value == 43)
                        throw std::runtime_error("reading failed");
            });
        int consumed = 0;
        EXPECT_THROW(pipe.ForEach([&](THeld &item) { EXPECT_EQ(item.Value, consumed++); }), std::runtime_error);
        EXPECT_EQ(consumed, 40); // the chunks before that of item 43, none of its own
        EXPECT_TRUE(producerStopped);
    }
    EXPECT_EQ(live, 0);
}
