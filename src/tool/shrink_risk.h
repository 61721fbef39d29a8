// Stein's unbiased estimate of the squared error that the filter's shrinkage
// leaves in a plane with white Gaussian noise of known deviation, from the noisy
// plane alone: for every coefficient, the change the rule makes, squared, plus
// twice the noise variance times the rule's slope there. Weighted by how much of
// each band's error reaches the samples, it ranks thresholds as the squared error
// against the clean plane would, without the clean plane.
#pragma once

#include <cstdint>
#include <vector>

namespace hushlet::tool {

// coefficients: a packed width × height plane decomposed over levels; sigma: the
// noise of its samples, in their units; candidates: thresholds in those units, in
// increasing order. Adds to risks[c] the estimated squared error, summed over the
// plane's samples, after the rule (0 hard, 1 soft, else garrote) at percent with
// threshold candidates[c], up to a constant that does not depend on the threshold.
void addShrinkRisk(const std::vector<float>& coefficients, int width, int height, int levels, double sigma,
                   int64_t method, double percent, const std::vector<double>& candidates,
                   std::vector<double>& risks);

}  // namespace hushlet::tool
