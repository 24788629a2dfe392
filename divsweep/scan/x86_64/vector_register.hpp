// x86-64: an SSE or AVX register.
#pragma once

#define IN_VECTOR_REGISTER "+x"
