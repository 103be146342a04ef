// Callbacks for the advertising service's thread that do their work on the main thread.
#pragma once

#include <functional>

#include "engine/ads/ad_service.h"
#include "engine/core/handle.h"

namespace quill {

// Wraps work(component, args...) into a callback the service may call from its own thread:
// the work runs on the main thread's next frame, if the component still lives then. The
// service lives while it calls, so holding it by pointer is safe.
template <class... Args, class C, class F> std::function<void(Args...)> OnMainThread(AdService& service, C& owner, F work) {
    AdService* s = &service;
    const Ref<C> self = &owner;
    return [s, self, work](Args... args) {
        s->RunOnMainThread([self, work, args...] {
            if (C* c = self.get()) work(*c, args...);
        });
    };
}

}  // namespace quill
