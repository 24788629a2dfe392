// The programs' floating-point control inside a test: invalid operation,
// division by zero and overflow trap while a guard lives.
#pragma once

#include <cfenv>

#include "platform.hpp"

// The test's own environment comes back when the guard ends.
class trapping_floating_point {
public:
    trapping_floating_point() {
        std::fegetenv(&saved_);
        platform_set_floating_point_control();
    }
    ~trapping_floating_point() { std::fesetenv(&saved_); }
    trapping_floating_point(const trapping_floating_point&) = delete;
    trapping_floating_point& operator=(const trapping_floating_point&) = delete;

private:
    std::fenv_t saved_;
};
