// The free callback: the host drops the filter.
#pragma once

#include "host_calling_convention.h"
#include "hushlet_data.h"

namespace hushlet {

template <class Api>
void VS_CC hushletFree(void* instanceData, typename Api::Core* /*core*/, const typename Api::Table* vsapi) {
    auto* data = static_cast<HushletData<Api>*>(instanceData);
    vsapi->freeNode(data->node);
    destroyHushletData(data);
}

}  // namespace hushlet
