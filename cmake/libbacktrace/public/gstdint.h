/* What libbacktrace's header asks for where it cannot tell that the C
   library has <stdint.h>, as GCC's own build would make it. */
#include <stdint.h>
