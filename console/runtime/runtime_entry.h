// Names of the routines the compiler calls behind the code's back. On the
// console they carry the compiler's own names (libgcc's ABI); the host tests
// compile the same sources under a prefix so that they sit beside the host's
// libgcc and can be compared with the host's hardware doubles.
#pragma once

#if defined(AMBERVALE_RUNTIME_HOST_TEST)
#define RUNTIME_ENTRY(name) ambervale_runtime_##name
#else
#define RUNTIME_ENTRY(name) name
#endif
