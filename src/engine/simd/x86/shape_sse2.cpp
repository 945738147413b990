// Builds the shared x86 shape kernels under their SSE2 name.
#define SHAPE_KERNELS kSse2ShapeKernels
#include "shape_x86.inc"
