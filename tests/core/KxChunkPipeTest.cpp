// The read-ahead pipe: items arrive whole and in order, the producer never runs more
// than its chunks ahead, and a failure on either side ends both without a hang.
#include "core/platform/KxChunkPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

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
    };
    for (const TCase c : {TCase{32, 4, 10000}, TCase{1, 1, 50}, TCase{7, 2, 0}, TCase{5, 3, 5}}) {
        SCOPED_TRACE(testing::Message() << c.ChunkSize << " " << c.Waiting << " " << c.Items);
        std::atomic<int> live = 0;
        int mostLive = 0;
        TChunkPipe<THeld> pipe(c.ChunkSize, c.Waiting, [&](TChunkPipe<THeld>::TSink &sink) {
            for (int i = 0; i < c.Items; ++i)
                if (!sink.Put(THeld(i, live)))
                    return;
        });
        int expected = 0;
        pipe.ForEach([&](THeld &item) {
            EXPECT_EQ(item.Value, expected++);
            mostLive = std::max(mostLive, live.load());
        });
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
