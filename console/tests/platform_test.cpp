// The stack bounds that the report's frame walk trusts, read without
// allocating, against the C library's own account of the main thread's
// stack, also under a lowered stack-size limit.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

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

}  // namespace
