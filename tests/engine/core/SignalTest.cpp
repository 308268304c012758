/*
 * Checks that a signal calls its handlers in the order added, and what adding or removing one
 * does, also during a raise.
 */
#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Signal, HandlersRunInOrderAndChangesDuringARaiseCountFromTheNext) {
    Signal<int> s;
    std::vector<std::string> calls;
    // Captured by reference: the handler needs its own id, which is known once Add returns.
    int second = 0;
    s.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    second = s.Add([&](int v) {
        calls.push_back("b" + std::to_string(v));
        s.Remove(second); // itself, while running
        s.Add([&](int w) { calls.push_back("c" + std::to_string(w)); });
    });
    s.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"})) << "the handler added during the raise waits";
    calls.clear();
    s.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2"}));
    EXPECT_EQ(s.Count(), 2u);
}

TEST(Signal, AStaleIdRemovesNothing) {
    Signal<> s;
    int calls = 0;
    const int first = s.Add([&] { ++calls; });
    s.Remove(first);
    s.Add([&] { calls += 10; });
    // A reused id would drop the second handler and leave 0; a surviving first one would give 11.
    s.Remove(first);
    s.Raise();
    EXPECT_EQ(calls, 10);
}

} // namespace
