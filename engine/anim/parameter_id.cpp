// The one table of parameter names behind AnimatorParameterId.
#include "engine/anim/parameter_id.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace quill {
namespace {

struct NameTable {
    std::mutex mutex;
    std::deque<std::string> names;  // a deque keeps names in place as it grows
    std::unordered_map<std::string_view, int> byName;
};

NameTable& Table() {
    static NameTable table;
    return table;
}

}  // namespace

AnimatorParameterId::AnimatorParameterId(std::string_view name) {
    NameTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.byName.find(name);
    if (it != t.byName.end()) {
        index_ = it->second;
        return;
    }
    index_ = int(t.names.size());
    t.names.emplace_back(name);
    t.byName.emplace(t.names.back(), index_);
}

const std::string& AnimatorParameterId::name() const {
    NameTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.names[size_t(index_)];
}

int AnimatorParameterId::count() {
    NameTable& t = Table();
    std::lock_guard lock(t.mutex);
    return int(t.names.size());
}

}  // namespace quill
