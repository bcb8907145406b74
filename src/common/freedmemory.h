#pragma once

// Has the C library merge each freed block with its neighbours as it is freed, rather than keep
// small ones aside to merge all at once at some later allocation. A folder of half a million
// names frees as many small blocks, and merging them all at once held the window still for
// tens of milliseconds; merged as they go, the cost is spread over the work.
void mergeFreedMemoryAsItGoes();
