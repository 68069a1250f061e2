// Whether the code takes the machine's 16-byte vector instructions (SSE2)
// where it has them. Each use has a portable way beside it that gives the
// same results; a build with QUORC_PORTABLE defined takes those everywhere,
// so that the tests hold them to the same promises on any machine.
#pragma once

#if defined(__SSE2__) && !defined(QUORC_PORTABLE)
#define QUORC_SSE2 1
#include <emmintrin.h>
#else
#define QUORC_SSE2 0
#endif
