// The stack bounds that the report's frame walk trusts, read without
// allocating, against the C library's own account of the main thread's
// stack, also under a lowered stack-size limit; the walk itself over
// frame records laid out on that stack; and the report's own stack.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "linux_processor.hpp"
#include "platform.hpp"

namespace {

void library_stack_bounds(std::uintptr_t* low, std::uintptr_t* high) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    void* base = nullptr;
    size_t size = 0;
    ASSERT_EQ(pthread_attr_getstack(&attributes, &base, &size), 0);
    pthread_attr_destroy(&attributes);
    *low = reinterpret_cast<std::uintptr_t>(base);
    *high = *low + size;
}

TEST(platform, stack_bounds_are_those_of_the_main_thread) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
    for (rlim_t limit : {saved.rlim_cur, RLIM_INFINITY, rlim_t{1} << 20, rlim_t{256} << 10}) {
        SCOPED_TRACE(limit);
        if (limit > saved.rlim_max) continue;
        rlimit lowered = saved;
        lowered.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &lowered), 0);
        std::uintptr_t low = 0, high = 0, expected_low = 0, expected_high = 0;
        platform_stack_bounds(&low, &high);
        library_stack_bounds(&expected_low, &expected_high);
        EXPECT_EQ(low, expected_low);
        EXPECT_EQ(high, expected_high);
        auto here = reinterpret_cast<std::uintptr_t>(&low);
        EXPECT_TRUE(low < here && here < high);
    }
    setrlimit(RLIMIT_STACK, &saved);
}

// Frame records as a routine pushes them (its caller's frame, then the
// return address into that caller) in slots of an array on this stack,
// which lies within its bounds. Record k is at slots 2k and 2k + 1, where
// the processor puts it beside the frame pointer; `next` is the index of
// the record its frame pointer leads to, -1 for none.
struct frame_case {
    const char* what;
    std::vector<int> next;
    std::vector<std::uintptr_t> expected;  // the walk from record 0
};

TEST(platform, the_frame_walk_goes_only_outward) {
    const frame_case cases[] = {
        {"outward to the end of the chain", {1, 2, -1}, {0x100, 0x101, 0x102}},
        {"a frame that leads to itself", {1, 1}, {0x100, 0x101}},
        {"a frame that leads back inward", {1, 2, 0}, {0x100, 0x101, 0x102}},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uintptr_t slots[16] = {};
        auto frame_pointer = [&slots](int k) {
            return reinterpret_cast<std::uintptr_t>(&slots[2 * k]) - processor::frame_record_offset();
        };
        for (size_t k = 0; k < c.next.size(); ++k) {
            slots[2 * k] = c.next[k] < 0 ? 0 : frame_pointer(c.next[k]);
            slots[2 * k + 1] = 0x100 + k;
        }
        std::uintptr_t got[8] = {};
        int count = platform_call_chain(reinterpret_cast<void*>(frame_pointer(0)), got, 8);
        EXPECT_EQ(std::vector<std::uintptr_t>(got, got + count), c.expected);
    }
}

// The report runs on a stack of its own, however little the program has
// left of its own: off the main thread's stack, and aligned as a call
// expects it (16 bytes, which a routine's frame pointer shows on every
// processor here). The exit status tells what the report routine found.
[[noreturn]] void report_where_it_runs() {
    std::uintptr_t low = 0, high = 0;
    platform_stack_bounds(&low, &high);
    auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    volatile char local = 0;
    auto at = reinterpret_cast<std::uintptr_t>(&local);
    int status = 0;
    if ((frame >= low && frame < high) || (at >= low && at < high)) status |= 1;
    if (frame % 16 != 0) status |= 2;
    _exit(status);
}

TEST(platform, the_report_runs_on_a_stack_of_its_own) {
    EXPECT_EXIT(platform_run_fatal_stop(report_where_it_runs), testing::ExitedWithCode(0), "")
        << "1: on the program's stack, 2: misaligned, 3: both";
}

}  // namespace
