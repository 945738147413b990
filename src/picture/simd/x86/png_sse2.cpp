// Builds the shared x86 kernels under the SSE2 table's name.
#define PNG_KERNELS kSse2PngKernels
#include "png_x86.inc"
