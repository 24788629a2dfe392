// check_fp where the processor may not trap the faults (an aarch64 core
// without trap enables, a processor with floating-point flags alone): a
// call, out of line, that tests the flags and enters the fatal stop, at its
// own return address, with the fault they show.
#pragma once

double check_fp(double result);
bool check_fp(bool result);
