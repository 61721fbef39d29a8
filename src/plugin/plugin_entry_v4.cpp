// The version 4 entry point, which hosts that know version 4 look for first. The
// same identity and the same filter as the version 3 entry, in version 4 terms.
#include "api_v4.h"
#include "hushlet_create.h"
#include "plugin_identity.h"
#include "plugin_version.h"

namespace {

constexpr int API_VERSION_4_0 = 4 << 16;
constexpr int PLUGIN_VERSION = (hushlet::PLUGIN_VERSION_MAJOR << 16) | hushlet::PLUGIN_VERSION_MINOR;
// Without pcModifiable: nothing can be added once the entry point returns.
constexpr int READ_ONLY_FLAGS = 0;
constexpr const char* HUSHLET_SIGNATURE =
    "clip:vnode;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;";
constexpr const char* HUSHLET_TI_SIGNATURE =
    "clip:vnode;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;"
    "shifts:int:opt;factor:float:opt;";
constexpr const char* HUSHLET_RETURN_TYPE = "clip:vnode;";

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(vs4::VSPlugin* plugin, const vs4::VSPLUGINAPI* vspapi) {
    using namespace hushlet;
    vspapi->configPlugin(PLUGIN_IDENTIFIER, PLUGIN_NAMESPACE, PLUGIN_DESCRIPTION, PLUGIN_VERSION, API_VERSION_4_0,
                         READ_ONLY_FLAGS, plugin);
    vspapi->registerFunction(SinglePass::NAME, HUSHLET_SIGNATURE, HUSHLET_RETURN_TYPE,
                             hushletCreate<ApiV4, SinglePass>, nullptr, plugin);
    vspapi->registerFunction(ShiftedAverage::NAME, HUSHLET_TI_SIGNATURE, HUSHLET_RETURN_TYPE,
                             hushletCreate<ApiV4, ShiftedAverage>, nullptr, plugin);
}
