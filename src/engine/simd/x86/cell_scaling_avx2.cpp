// Built with -mavx2 (src/engine/CMakeLists.txt), and run only where the processor has it.
#define CELL_SCALING_KERNELS kAvx2CellScalingKernels
#include "cell_scaling_x86.inc"
