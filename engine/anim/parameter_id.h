// A controller parameter named once. Its name is interned to a small number when the id is
// made (at start-up or when a component is created); each animator maps that number to its
// controller's parameter on first use, so setting a parameter every frame compares no strings.
#pragma once

#include <string>
#include <string_view>

namespace quill {

class AnimatorParameterId {
public:
    explicit AnimatorParameterId(std::string_view name);

    int index() const { return index_; }
    const std::string& name() const;

    // Ids made so far: the size an animator's table needs to hold every one of them.
    static int count();

private:
    int index_;
};

}  // namespace quill
