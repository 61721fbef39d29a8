/*
 * Stores lists of values of one type under string keys and owns one reference to each node, frame
 * or function in them. Copying and merging take new references; erase(), clear() and the
 * destructor give them back. set() takes over the reference its caller passes in, even when it
 * fails. Releasing can run free callbacks, so entries are moved out of the map before their
 * references are dropped. Lookups hand out pointers into the map's own storage and add no
 * reference.
 */
#include "map.h"

#include <utility>

#include "fatal.h"
#include "frame.h"
#include "function.h"
#include "node.h"

namespace ehost {

namespace {

// One overload for each pointer type lets the templates below handle any list the same way; for
// lists of plain values they compile to nothing.
void addRef(Node* n) { addNodeRef(n); }
void addRef(Frame* f) { addFrameRef(f); }
void addRef(Function* f) { addFunctionRef(f); }
void release(Node* n) { releaseNode(n); }
void release(Frame* f) { releaseFrame(f); }
void release(Function* f) { releaseFunction(f); }

template <class T>
void addRefs(const std::vector<T>& values) {
    if constexpr (std::is_pointer_v<T>)
        for (T v : values) addRef(v);
}

template <class T>
void releaseAll(const std::vector<T>& values) {
    if constexpr (std::is_pointer_v<T>)
        for (T v : values) release(v);
}

template <class T>
void releaseOne(const T& value) {
    if constexpr (std::is_pointer_v<T>) release(value);
}

}  // namespace

// Compares ASCII ranges directly, so the locale has no influence. "_2x" is valid, "2x" and the
// empty key are not.
bool isValidKey(std::string_view key) {
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (key.empty() || !alpha(key[0])) return false;
    for (char c : key)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Copying the lists duplicates only the pointers, so each one still needs its own reference.
Map::Map(const Map& other) : entries_(other.entries_), error_(other.error_) {
    for (auto& [key, values] : entries_) std::visit([](auto& v) { addRefs(v); }, values);
}

Map& Map::operator=(const Map& other) {
    if (this != &other) {
        // Copied before clearing because other may be the property map of a frame that only this
        // map keeps alive. After the swaps the copy holds the emptied contents.
        Map copy(other);
        clear();
        std::swap(entries_, copy.entries_);
        std::swap(error_, copy.error_);
    }
    return *this;
}

Map::~Map() { clear(); }

const std::string* Map::keyAt(int index) const {
    if (index < 0 || index >= numKeys()) return nullptr;
    // Points at the stored key itself, so it must not be used once that key is erased.
    return &std::next(entries_.begin(), index)->first;
}

int Map::numElements(std::string_view key) const {
    auto it = entries_.find(key);
    // -1 tells a missing key from one that exists with an empty list, which gives 0.
    if (it == entries_.end()) return -1;
    return std::visit([](auto& v) { return static_cast<int>(v.size()); }, it->second);
}

ValueType Map::type(std::string_view key) const {
    auto it = entries_.find(key);
    // Relies on the variant's alternatives standing in the order of ValueType, shifted by one:
    // alternative 0 is the type with value 1. Reordering either one breaks this.
    return it == entries_.end() ? ValueType::Unset : static_cast<ValueType>(it->second.index() + 1);
}

bool Map::erase(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    Values values = std::move(it->second);
    entries_.erase(it);
    // Released after the map is consistent again: a free callback may look at it.
    std::visit([](auto& v) { releaseAll(v); }, values);
    return true;
}

void Map::clear() {
    auto entries = std::move(entries_);
    // A moved-from container has no guaranteed contents, so it is emptied explicitly.
    entries_.clear();
    error_.reset();
    for (auto& [key, values] : entries) std::visit([](auto& v) { releaseAll(v); }, values);
}

void Map::merge(const Map& other) {
    // Merging a map into itself would erase each entry just before copying it.
    if (this == &other) return;
    for (const auto& [key, values] : other.entries_) {
        // The other map's list replaces this one's whole, whatever its type; keys found only here
        // stay, and the error message is not carried over.
        erase(key);
        auto& copy = entries_.emplace(key, values).first->second;
        std::visit([](auto& v) { addRefs(v); }, copy);
    }
}

void Map::setError(std::string message) {
    // Comes first because clear() also resets error_. A map with an error just set therefore has
    // no keys.
    clear();
    error_ = std::move(message);
}

template <class T>
const std::vector<T>* Map::getAll(std::string_view key, int* error) const {
    *error = 0;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        *error = GET_UNSET;
        return nullptr;
    }
    auto* values = std::get_if<std::vector<T>>(&it->second);
    if (!values) *error = GET_TYPE;
    return values;
}

// Tells three failures apart through error: no such key, a list of another type, and an index
// outside the list. For a node, frame or function the caller must add a reference to keep it
// beyond the map's hold.
template <class T>
const T* Map::get(std::string_view key, int index, int* error) const {
    const std::vector<T>* values = getAll<T>(key, error);
    if (!values) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= values->size()) {
        *error = GET_INDEX;
        return nullptr;
    }
    return &(*values)[static_cast<size_t>(index)];
}

template <class T>
bool Map::set(std::string_view key, T value, AppendMode mode) {
    auto it = entries_.find(key);
    if (it != entries_.end() && mode == AppendMode::Append) {
        auto* values = std::get_if<std::vector<T>>(&it->second);
        if (!values) {
            // The map already took over the caller's reference, so a refused value is released
            // here or it would leak.
            releaseOne(value);
            return false;
        }
        values->push_back(std::move(value));
        return true;
    }
    // Reached when replacing, and also when appending to a key that does not exist yet. Appending
    // 3 to {1, 2} gives {1, 2, 3}; replacing leaves just {3}, and may change the key's type.
    std::vector<T> values;
    values.push_back(std::move(value));
    if (it != entries_.end()) {
        // The new list is in place before the old references go, so a free callback sees the
        // finished change.
        Values old = std::exchange(it->second, std::move(values));
        std::visit([](auto& v) { releaseAll(v); }, old);
    } else {
        entries_.emplace(std::string(key), std::move(values));
    }
    return true;
}

template <class T>
void Map::setArray(std::string_view key, std::vector<T> values) {
    // Needed because emplace leaves an existing key untouched.
    erase(key);
    entries_.emplace(std::string(key), std::move(values));
}

namespace {

template <class Values>
Values emptyValues(ValueType type) {
    switch (type) {
    case ValueType::Int: return std::vector<int64_t>{};
    case ValueType::Float: return std::vector<double>{};
    case ValueType::Data: return std::vector<DataValue>{};
    case ValueType::Node: return std::vector<Node*>{};
    case ValueType::Frame: return std::vector<Frame*>{};
    case ValueType::Function: return std::vector<Function*>{};
    case ValueType::Unset: break;
    }
    fatal("a map key cannot be created without a type");
}

}  // namespace

// An existing key is left as it is, and the result says whether its type matches. setEmpty()
// instead refuses any existing key, even one of the same type.
bool Map::touch(std::string_view key, ValueType type) {
    auto it = entries_.find(key);
    if (it != entries_.end()) return this->type(key) == type;
    entries_.emplace(std::string(key), emptyValues<Values>(type));
    return true;
}

bool Map::setEmpty(std::string_view key, ValueType type) {
    if (entries_.find(key) != entries_.end()) return false;
    entries_.emplace(std::string(key), emptyValues<Values>(type));
    return true;
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here. A new value type needs its own lines.
template const int64_t* Map::get<int64_t>(std::string_view, int, int*) const;
template const std::vector<int64_t>* Map::getAll<int64_t>(std::string_view, int*) const;
template bool Map::set<int64_t>(std::string_view, int64_t, AppendMode);
template const double* Map::get<double>(std::string_view, int, int*) const;
template const std::vector<double>* Map::getAll<double>(std::string_view, int*) const;
template bool Map::set<double>(std::string_view, double, AppendMode);
template const DataValue* Map::get<DataValue>(std::string_view, int, int*) const;
template const std::vector<DataValue>* Map::getAll<DataValue>(std::string_view, int*) const;
template bool Map::set<DataValue>(std::string_view, DataValue, AppendMode);
template Node* const* Map::get<Node*>(std::string_view, int, int*) const;
template const std::vector<Node*>* Map::getAll<Node*>(std::string_view, int*) const;
template bool Map::set<Node*>(std::string_view, Node*, AppendMode);
template Frame* const* Map::get<Frame*>(std::string_view, int, int*) const;
template const std::vector<Frame*>* Map::getAll<Frame*>(std::string_view, int*) const;
template bool Map::set<Frame*>(std::string_view, Frame*, AppendMode);
template Function* const* Map::get<Function*>(std::string_view, int, int*) const;
template const std::vector<Function*>* Map::getAll<Function*>(std::string_view, int*) const;
template bool Map::set<Function*>(std::string_view, Function*, AppendMode);
template void Map::setArray<int64_t>(std::string_view, std::vector<int64_t>);
template void Map::setArray<double>(std::string_view, std::vector<double>);

}  // namespace ehost
