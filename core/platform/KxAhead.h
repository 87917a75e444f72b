#pragma once
// Work started now on Qt's global thread pool for a result wanted later: the future
// gives the work's result, or raises what the work raised, when it is asked for.
// Nothing the work touches may be touched meanwhile by the thread that waits for it.
#include <QThreadPool>
#include <exception>
#include <future>
#include <memory>
#include <type_traits>

namespace kx {

template <class Work>
std::future<std::invoke_result_t<Work>> RunAhead(Work work)
{
    using TResult = std::invoke_result_t<Work>;
    auto promise = std::make_shared<std::promise<TResult>>();
    std::future<TResult> result = promise->get_future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->set_value(work());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return result;
}

} // namespace kx
