#include "shrink_kernels.h"

#include "shrink_rules.h"

namespace hushlet {

const ShrinkKernels PORTABLE_SHRINK_KERNELS = {shrinkHard, shrinkSoft, shrinkGarrote};

}  // namespace hushlet
