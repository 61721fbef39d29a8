// The instance record: the host's handles beside the filter's own part, written
// once at creation, then only read, by every frame at once. It owns its node
// reference and, through the filter's part, the four filter-bank arrays.
#pragma once

#include <new>
#include <type_traits>

#include "allocation.h"
#include "filter_instance.h"

namespace hushlet {

template <class Api>
struct HushletData {
    typename Api::Node* node;
    const typename Api::VideoInfo* vi;  // the host's, valid while node is held
    FilterInstance filter;
};

// Builds the record around node; on failure releases whatever it allocated (but
// not node) and returns the message after the filter's name.
template <class Api>
HushletData<Api>* buildHushletData(typename Api::Node* node, const typename Api::VideoInfo* vi,
                                   const FilterSettings& settings, const char** message) {
    static_assert(std::is_trivially_destructible_v<HushletData<Api>>);
    HushletData<Api> data{node, vi, {}};
    if ((*message = buildFilterInstance(settings, data.filter))) {
        return nullptr;
    }
    void* storage = allocateBytes(sizeof(HushletData<Api>));
    if (!storage) {
        releaseFilterInstance(data.filter);
        *message = "malloc failure (instance data)";
        return nullptr;
    }
    return new (storage) HushletData<Api>(data);
}

template <class Api>
void destroyHushletData(HushletData<Api>* data) {
    releaseFilterInstance(data->filter);
    releaseBytes(data);
}

}  // namespace hushlet
