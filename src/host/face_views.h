// Lets each face keep its own representation of a core object (a version 3
// VSVideoInfo of a node, say), made on first use and valid as long as the object,
// without the core knowing the face's types.
#pragma once

#include <memory>
#include <mutex>

namespace ehost {

inline constexpr int FACE_COUNT = 2;

class FaceViews {
public:
    template <class T, class Make>
    const T& get(int face, Make make) {
        std::lock_guard lock(mutex_);
        if (!views_[face]) views_[face] = std::make_shared<const T>(make());
        return *static_cast<const T*>(views_[face].get());
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const void> views_[FACE_COUNT];
};

}  // namespace ehost
