// Built with -mavx2 (src/picture/CMakeLists.txt), and run only where the processor has it.
#define PNG_KERNELS kAvx2PngKernels
#include "png_x86.inc"
