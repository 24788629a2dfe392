// check_fp in the page: the build makes every floating-point step a call
// that decides the step's fault from its values and stops there
// (tools/wasm-compile, processor/wasm32), in the order of the source, as a
// trapping processor stops at the faulting instruction. Nothing is left for
// check_fp to do.
#pragma once

inline double check_fp(double result) { return result; }
inline bool check_fp(bool result) { return result; }
