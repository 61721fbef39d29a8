/*
 * Turns a signature text into a list of argument specs, and later holds a call's map against that
 * list. Parsing splits at semicolons, then each entry at colons, and looks the type up in one
 * table shared by both API versions; the same table supplies the type names in error messages.
 * Faults travel as strings, where an empty one means success, and the first fault found ends the
 * work.
 */
#include "signature.h"

#include <array>

namespace ehost {

namespace {

struct TypeName {
    ArgType type;
    std::string_view v3;  // empty: not a version 3 type
    std::string_view v4;
};

constexpr std::array<TypeName, 8> TYPE_NAMES{{
    {ArgType::Int, "int", "int"},
    {ArgType::Float, "float", "float"},
    {ArgType::Data, "data", "data"},
    {ArgType::VideoNode, "clip", "vnode"},
    {ArgType::AudioNode, "", "anode"},
    {ArgType::VideoFrame, "frame", "vframe"},
    {ArgType::AudioFrame, "", "aframe"},
    {ArgType::Function, "func", "func"},
}};

std::optional<ArgType> findType(std::string_view name, ApiVersion api) {
    // The empty check keeps a missing type, as in "a:" or "a:[]", from matching the audio rows,
    // whose version 3 name is empty.
    for (const TypeName& t : TYPE_NAMES)
        if (!name.empty() && name == (api == ApiVersion::V3 ? t.v3 : t.v4)) return t.type;
    return std::nullopt;
}

std::optional<ArgType> argTypeOf(ValueType type) {
    switch (type) {
    case ValueType::Int: return ArgType::Int;
    case ValueType::Float: return ArgType::Float;
    case ValueType::Data: return ArgType::Data;
    case ValueType::Node: return ArgType::VideoNode;
    case ValueType::Frame: return ArgType::VideoFrame;
    case ValueType::Function: return ArgType::Function;
    case ValueType::Unset: break;
    }
    return std::nullopt;
}

// The parts are views into text, so text must outlive them. There is one more part than there are
// separators: "a;b;" gives "a", "b" and "", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Why entry ("name:type[]:opt") is malformed, or empty when it is fine.
std::string parseEntry(std::string_view entry, ApiVersion api, ArgSpec* spec) {
    std::vector<std::string_view> parts = split(entry, ':');
    if (parts.size() < 2) return "no type";
    spec->name = parts[0];
    if (!isValidKey(spec->name)) return "'" + spec->name + "' is not a valid argument name";
    std::string_view type = parts[1];
    // The suffix is cut before the lookup, so "int[]" is found as "int" with array set.
    if (type.ends_with("[]")) {
        spec->array = true;
        type.remove_suffix(2);
    }
    std::optional<ArgType> found = findType(type, api);
    if (!found) return "unknown type '" + std::string(type) + "'";
    spec->type = *found;
    for (size_t i = 2; i < parts.size(); ++i) {
        // The flags may come in either order; both start false, so one already set is a repeat.
        bool* flag = parts[i] == "opt" ? &spec->optional : parts[i] == "empty" ? &spec->empty : nullptr;
        if (!flag) return "unknown flag '" + std::string(parts[i]) + "'";
        if (*flag) return "flag '" + std::string(parts[i]) + "' given twice";
        *flag = true;
    }
    return {};
}

}  // namespace

std::string_view typeName(ArgType type, ApiVersion api) {
    // An audio type has no version 3 name, so its version 4 name is used there too.
    for (const TypeName& t : TYPE_NAMES)
        if (t.type == type) return api == ApiVersion::V3 && !t.v3.empty() ? t.v3 : t.v4;
    return "?";
}

std::optional<Signature> parseSignature(std::string_view text, ApiVersion api, std::string* error) {
    Signature signature;
    signature.api = api;
    std::vector<std::string_view> entries = split(text, ';');
    // An empty text leaves no entries and so a signature without arguments. Only one empty part is
    // dropped: "a:int;;" still fails with an empty argument.
    if (entries.back().empty()) entries.pop_back();  // the usual final semicolon
    for (std::string_view entry : entries) {
        ArgSpec spec;
        std::string fault = entry.empty() ? "empty argument" : parseEntry(entry, api, &spec);
        for (const ArgSpec& other : signature.args)
            if (fault.empty() && other.name == spec.name) fault = "argument '" + spec.name + "' appears twice";
        if (!fault.empty()) {
            *error = "malformed signature \"" + std::string(text) + "\": " + fault;
            return std::nullopt;
        }
        signature.args.push_back(std::move(spec));
    }
    return signature;
}

std::string checkArguments(const Signature& signature, const Map& args, const std::string& function) {
    // Unknown keys are refused first, so a misspelt optional argument fails instead of being
    // ignored.
    for (int i = 0; i < args.numKeys(); ++i) {
        const std::string& key = *args.keyAt(i);
        bool known = false;
        for (const ArgSpec& spec : signature.args) known = known || spec.name == key;
        if (!known) return function + ": no argument named '" + key + "'";
    }
    for (const ArgSpec& spec : signature.args) {
        int count = args.numElements(spec.name);
        // A negative count means the key is absent, unlike 0, a key that is present without values
        // and needs the empty flag.
        if (count < 0) {
            if (spec.optional) continue;
            return function + ": argument '" + spec.name + "' is required";
        }
        std::optional<ArgType> given = argTypeOf(args.type(spec.name));
        if (given != spec.type)
            return function + ": argument '" + spec.name + "' must be " +
                   std::string(typeName(spec.type, signature.api)) + ", not " +
                   std::string(typeName(*given, signature.api));
        if (count == 0 && !spec.empty) return function + ": argument '" + spec.name + "' has no values";
        if (count > 1 && !spec.array)
            return function + ": argument '" + spec.name + "' takes one value, but " + std::to_string(count) +
                   " were given";
    }
    return {};
}

}  // namespace ehost
