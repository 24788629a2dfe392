// 64-bit ARM: a NEON register.
#pragma once

#define IN_VECTOR_REGISTER "+w"
