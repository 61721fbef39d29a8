// The rows of planes as the pieces of a scattered read or write (readv and
// writev where the system has them), so that one call moves many rows between a
// file and padded planes; a short transfer moves the vectors on past what was done.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "file_system.h"
#include "plane_rows.h"

namespace hushlet::tool {

class RowVectors {
public:
    // Without the first skip bytes, which the caller moved already.
    RowVectors(std::span<const ConstPlaneRows> planes, std::size_t skip);

    bool done() const { return next_ == vectors_.size(); }
    // The vectors still to do.
    const IoPiece* pending() const { return vectors_.data() + next_; }
    int pendingCount() const;
    void advance(std::size_t bytes);

private:
    std::vector<IoPiece> vectors_;
    std::size_t next_ = 0;
};

}  // namespace hushlet::tool
