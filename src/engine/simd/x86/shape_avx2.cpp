// Built with -mavx2 (src/engine/CMakeLists.txt), and run only where the processor has it.
#define SHAPE_KERNELS kAvx2ShapeKernels
#include "shape_x86.inc"
