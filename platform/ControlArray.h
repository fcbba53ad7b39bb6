#pragma once

#include <cassert>
#include <memory>
#include <vector>

namespace platform {

class Window;

// Controls that share one name and are told apart by their index: Label(1).
template <class T>
class ControlArray {
public:
    ControlArray(Window& owner, int count)
    {
        for (int i = 0; i < count; ++i)
            elements_.push_back(std::make_unique<T>(owner));
    }

    T& operator()(int index)
    {
        assert(index >= 0 && index < static_cast<int>(elements_.size()));
        return *elements_[static_cast<std::size_t>(index)];
    }

private:
    std::vector<std::unique_ptr<T>> elements_;
};

} // namespace platform
