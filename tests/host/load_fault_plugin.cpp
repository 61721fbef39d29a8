// A plugin whose registration the host must refuse, built once per fault with
// LOAD_FAULT set to one of the values below.
#include "vs3.h"

using namespace vs3;

namespace {

enum LoadFault { API_MINOR_TOO_NEW = 1, API_MAJOR_4 = 2, MALFORMED_SIGNATURE = 3, NO_CONFIG = 4 };
constexpr int FAULT = LOAD_FAULT;

void VS_CC nothing(const VSMap*, VSMap*, void*, VSCore*, const VSAPI*) {}

}  // namespace

VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin* plugin) {
    int version = FAULT == API_MINOR_TOO_NEW ? (3 << 16) | 5 : FAULT == API_MAJOR_4 ? 4 << 16 : (3 << 16) | 2;
    if (FAULT != NO_CONFIG)
        configFunc("com.hushlet.tests.loadfault", "loadfault", "Refused plugin", version, 1, plugin);
    registerFunc("Thing", FAULT == MALFORMED_SIGNATURE ? "clip:clap;" : "clip:clip;", nothing, nullptr, plugin);
}
