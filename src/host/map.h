// The host's map: keys in sorted order, each holding one or more values of one type.
// A map owns one reference to every node, frame and function it holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ehost {

struct Node;
struct Frame;
struct Function;

enum class ValueType { Unset, Int, Float, Data, Node, Frame, Function };
enum class DataHint { Unknown = -1, Binary = 0, Utf8 = 1 };
enum class AppendMode { Replace, Append };

// Error bits of a failed read; both faces use these values.
inline constexpr int GET_UNSET = 1;
inline constexpr int GET_TYPE = 2;
inline constexpr int GET_INDEX = 4;

struct DataValue {
    std::string bytes;
    DataHint hint = DataHint::Unknown;
};

// A letter or underscore, then letters, digits and underscores.
bool isValidKey(std::string_view key);

class Map {
public:
    Map() = default;
    Map(const Map& other);
    Map& operator=(const Map& other);
    ~Map();

    int numKeys() const { return static_cast<int>(entries_.size()); }
    const std::string* keyAt(int index) const;    // null when out of range
    int numElements(std::string_view key) const;  // -1 when absent
    ValueType type(std::string_view key) const;
    bool erase(std::string_view key);
    void clear();
    void setError(std::string message);  // clears the map too
    // Copies every key of other into this map, replacing keys it has already.
    void merge(const Map& other);
    const std::string* error() const { return error_ ? &*error_ : nullptr; }

    // Element index of key as T (int64_t, double, DataValue, Node*, Frame* or
    // Function*); null with *error set to GET_* bits when there is none.
    template <class T>
    const T* get(std::string_view key, int index, int* error) const;
    template <class T>
    const std::vector<T>* getAll(std::string_view key, int* error) const;

    // Stores value under key and takes over one reference of a node, frame or
    // function, also when it fails: false when appending to a key of another type.
    // The faces refuse malformed keys (isValidKey) before they get here.
    template <class T>
    bool set(std::string_view key, T value, AppendMode mode);
    template <class T>
    void setArray(std::string_view key, std::vector<T> values);
    // Creates key with no elements; true if it now exists with that type.
    bool touch(std::string_view key, ValueType type);
    // Creates key with no elements; false if it exists already.
    bool setEmpty(std::string_view key, ValueType type);

private:
    using Values = std::variant<std::vector<int64_t>, std::vector<double>, std::vector<DataValue>, std::vector<Node*>,
                                std::vector<Frame*>, std::vector<Function*>>;
    std::map<std::string, Values, std::less<>> entries_;
    std::optional<std::string> error_;
};

}  // namespace ehost
