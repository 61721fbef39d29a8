// VS_CC, the calling convention of the host's callbacks. Every interface version
// declares it alike, so the version-independent callbacks take it from the
// declarations of whichever version the including file speaks; the two versions'
// declarations never meet in one file.
#pragma once

#ifndef VS_CC
#error "include api_v3.h or api_v4.h before the shared callbacks"
#endif
