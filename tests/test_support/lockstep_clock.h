#pragma once
// One clock for programs that run together in one test process, each on a
// thread of its own as on a computer of its own: only one of them works at
// a time, and time moves only when every one of them sleeps, to the
// earliest moment one of them wakes. Of those that wake at one moment, the
// one that went to sleep first goes on first. What they do together is so
// the same on every run, down to the hundredth of a second.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/clock.h"

namespace test_support {

class LockstepClock : public platform::IClock {
public:
    explicit LockstepClock(platform::TimePoint start) : now_(start) {}

    platform::TimePoint Now() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }

    // On a thread of Run: the others take their turns until this one wakes.
    // Elsewhere time moves on at once, as on a manual clock.
    void Sleep(std::chrono::milliseconds duration) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (runner_ != this) {
            now_ += duration;
            return;
        }
        const int me = self_;
        sleeping_[me] = {now_ + duration, order_++};
        PassTurn();
        turn_.wait(lock, [&] { return running_ == me; });
    }

    // Runs the jobs, each on a thread of its own, in turns, the first job
    // first; returns once all have ended. A job that throws fails the test.
    void Run(const std::vector<std::function<void()>>& jobs) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = 0; i < jobs.size(); ++i) sleeping_[static_cast<int>(i)] = {now_, order_++};
            PassTurn();
        }
        std::vector<std::thread> threads;
        for (size_t i = 0; i < jobs.size(); ++i) {
            threads.emplace_back([this, &jobs, i] {
                const int me = static_cast<int>(i);
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    turn_.wait(lock, [&] { return running_ == me; });
                }
                self_ = me;
                runner_ = this;
                try {
                    jobs[i]();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "Job " << i << " threw: " << e.what();
                }
                runner_ = nullptr;
                std::lock_guard<std::mutex> lock(mutex_);
                PassTurn();
            });
        }
        for (auto& thread : threads) thread.join();
    }

private:
    struct Wake {
        platform::TimePoint at;
        uint64_t order = 0;
    };

    // Under the lock: the turn goes to the sleeper that wakes first.
    void PassTurn() {
        running_ = -1;
        auto next = sleeping_.end();
        for (auto it = sleeping_.begin(); it != sleeping_.end(); ++it) {
            if (next == sleeping_.end() ||
                std::tie(it->second.at, it->second.order) < std::tie(next->second.at, next->second.order)) {
                next = it;
            }
        }
        if (next != sleeping_.end()) {
            if (next->second.at > now_) now_ = next->second.at;
            running_ = next->first;
            sleeping_.erase(next);
        }
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    platform::TimePoint now_;
    std::map<int, Wake> sleeping_;
    int running_ = -1;
    uint64_t order_ = 0;
    // The job the calling thread runs, and for which clock.
    static inline thread_local int self_ = -1;
    static inline thread_local LockstepClock* runner_ = nullptr;
};

}  // namespace test_support
