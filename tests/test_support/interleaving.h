#pragma once
// Two computers' work in one test process, each on a thread of its own, in
// turns: only one of them works at a time, and each hands the turn to the
// other after the steps its schedule names. So one computer's work can be
// stopped between any two of its steps while the other goes on, and the
// interleaving is the same on every run. A step is whatever the side's
// hooks count (a statement, a file deletion); the side calls Step there.

#include <gtest/gtest.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class Interleaving {
public:
    // stops[s]: the counts of side s's steps after which it hands the turn
    // over, ascending; side 0 begins.
    Interleaving(std::vector<int> stops0, std::vector<int> stops1) : stops_{std::move(stops0), std::move(stops1)} {}

    // On side's thread, before each of its steps: the turn passes to the
    // other side first when the side has made as many steps as its next
    // stop names.
    void Step(int side) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto& stops = stops_[side];
        if (next_[side] < stops.size() && steps_[side] == stops[next_[side]]) {
            ++next_[side];
            ++handedOver_[side];
            if (!ended_[1 - side]) {
                turn_ = 1 - side;
                changed_.notify_all();
                changed_.wait(lock, [&] { return turn_ == side; });
            }
        }
        ++steps_[side];
    }

    // Runs both jobs in turns; returns once both have ended. A job that
    // throws fails the test.
    void Run(const std::function<void()>& job0, const std::function<void()>& job1) {
        std::thread second([&] { RunSide(1, job1); });
        RunSide(0, job0);
        second.join();
    }

    // The steps side made, and whether it handed the turn over at every
    // stop of its schedule.
    int Steps(int side) const { return steps_[side]; }
    bool StoppedEverywhere(int side) const { return handedOver_[side] == stops_[side].size(); }

private:
    void RunSide(int side, const std::function<void()>& job) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return turn_ == side; });
        }
        try {
            job();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "Side " << side << " threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "Side " << side << " threw";
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_[side] = true;
        turn_ = 1 - side;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> stops_[2];
    size_t next_[2] = {0, 0};
    size_t handedOver_[2] = {0, 0};
    int steps_[2] = {0, 0};
    bool ended_[2] = {false, false};
    int turn_ = 0;
};

}  // namespace test_support
