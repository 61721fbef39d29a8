// Who the plugin is, in every interface version.
#pragma once

namespace hushlet {

inline constexpr const char* PLUGIN_IDENTIFIER = "org.hushlet.denoise";
inline constexpr const char* PLUGIN_NAMESPACE = "hl";
inline constexpr const char* PLUGIN_DESCRIPTION = "A wavelet based denoiser";

}  // namespace hushlet
