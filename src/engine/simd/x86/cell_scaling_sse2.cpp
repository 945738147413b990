// Builds the kernels of the shared x86 include under their SSE2 name.
#define CELL_SCALING_KERNELS kSse2CellScalingKernels
#include "cell_scaling_x86.inc"
