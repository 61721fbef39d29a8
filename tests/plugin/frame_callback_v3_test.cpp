/*
 * Runs the shared first-call check with the version 3 declarations and activation reasons.
 */
#include "api_v3.h"
#include "frame_callback_check.h"

namespace hushlet {
namespace {

TEST(PluginFrameCallbackVersion3, FirstCallRequestsFrameNOnlyAndOtherReasonsDoNothing) {
    expectFirstCallRequestsFrameNOnly<ApiV3>({vs3::arFrameReady, vs3::arError, 5});
}

}  // namespace
}  // namespace hushlet
