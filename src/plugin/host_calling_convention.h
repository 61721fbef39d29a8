// VS_CC, the calling convention of the host's callbacks, which every interface
// version declares alike; the version-independent callbacks take it from here.
#pragma once

#include "vs3.h"
