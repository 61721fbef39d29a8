// The version 3 entry point: the host loads the library and calls it once.
#include "api_v3.h"
#include "hushlet_create.h"
#include "plugin_identity.h"

namespace {

// The major number sits above the low 16 bits and the minor in them: (3 << 16) | 2 is 196610.
constexpr int API_VERSION_3_2 = (3 << 16) | 2;
constexpr int READ_ONLY = 1;
// One name:type entry per argument, ended by a semicolon; opt marks what a script may leave out,
// so clip alone is required.
constexpr const char* HUSHLET_SIGNATURE =
    "clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;";
constexpr const char* HUSHLET_TI_SIGNATURE =
    "clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;"
    "shifts:int:opt;factor:float:opt;";

}  // namespace

VS_EXTERNAL_API(void)
VapourSynthPluginInit(vs3::VSConfigPlugin configFunc, vs3::VSRegisterFunction registerFunc, vs3::VSPlugin* plugin) {
    using namespace hushlet;
    configFunc(PLUGIN_IDENTIFIER, PLUGIN_NAMESPACE, PLUGIN_DESCRIPTION, API_VERSION_3_2, READ_ONLY, plugin);
    // Both registrations use one create template, told apart by its type argument, so the user
    // data stays null.
    registerFunc(SinglePass::NAME, HUSHLET_SIGNATURE, hushletCreate<ApiV3, SinglePass>, nullptr, plugin);
    registerFunc(ShiftedAverage::NAME, HUSHLET_TI_SIGNATURE, hushletCreate<ApiV3, ShiftedAverage>, nullptr, plugin);
}
