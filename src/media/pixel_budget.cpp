/*
 * Multiplies the declared sides and throws when the product exceeds the budget; a picture of
 * exactly maxPixels passes.
 */
#include "pixel_budget.h"

#include "tool_errors.h"

namespace hushlet::tool {

void checkPixelBudget(const std::string& name, uint64_t width, uint64_t height, uint64_t maxPixels) {
    // The product cannot wrap while both sides stay below 2^32.
    const uint64_t pixels = width * height;
    if (pixels > maxPixels)
        throw ToolError(name + ": the header declares " + std::to_string(width) + "x" + std::to_string(height) + " = " +
                        std::to_string(pixels) + " pixels, more than --max-pixels " + std::to_string(maxPixels));
}

}  // namespace hushlet::tool
