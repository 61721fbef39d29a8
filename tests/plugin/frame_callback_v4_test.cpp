#include "api_v4.h"
#include "frame_callback_check.h"

namespace hushlet {
namespace {

// 2 is version 3's arAllFramesReady: a version 4 call with it is no frame to make.
TEST(PluginFrameCallbackVersion4, FirstCallRequestsFrameNOnlyAndOtherReasonsDoNothing) {
    expectFirstCallRequestsFrameNOnly<ApiV4>({vs4::arError, 2, 5});
}

}  // namespace
}  // namespace hushlet
