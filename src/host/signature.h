// Argument signatures of registered functions ("clip:clip;planes:int[]:opt;"),
// parsed at registration and checked before every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map.h"

namespace ehost {

// The type names differ between the faces: version 3 says clip and frame,
// version 4 anode, vnode, aframe and vframe.
enum class ApiVersion { V3, V4 };
enum class ArgType { Int, Float, Data, VideoNode, AudioNode, VideoFrame, AudioFrame, Function };

struct ArgSpec {
    std::string name;
    ArgType type = ArgType::Int;
    bool array = false;     // "[]": several values allowed
    bool optional = false;  // ":opt": may be absent
    bool empty = false;     // ":empty": may hold no values
};

struct Signature {
    ApiVersion api = ApiVersion::V3;
    std::vector<ArgSpec> args;
};

// Null with the reason in *error when text is malformed.
std::optional<Signature> parseSignature(std::string_view text, ApiVersion api, std::string* error);

// Why args do not fit the signature of function (named "ns.Name" in the message),
// or empty when they do.
std::string checkArguments(const Signature& signature, const Map& args, const std::string& function);

std::string_view typeName(ArgType type, ApiVersion api);

}  // namespace ehost
