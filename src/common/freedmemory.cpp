/*
 * Setting M_MXFAST to zero turns off glibc's fast bins for small blocks.
 */
#include "freedmemory.h"

#include <malloc.h>

void mergeFreedMemoryAsItGoes()
{
    ::mallopt(M_MXFAST, 0);
}
