// The base of every behaviour: lifecycle callbacks, the enabled flag, timed routines,
// delayed invocation and access to its object.
#pragma once

#include <any>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct ComponentType;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle. Awake runs on the object's first activation (enabled or not), OnEnable and
    // OnDisable follow the active flags, Start runs before the first Update.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}

    // Physics events; delivered to disabled components as well.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

    // Timed routines owned by this component.
    RoutineHandle StartRoutine(std::string name, Routine routine);
    RoutineHandle StartRoutine(Routine routine) { return StartRoutine(std::string(), std::move(routine)); }
    void StopRoutine(const std::string& name);
    void StopAllRoutines();
    bool IsRoutineRunning(const std::string& name) const;

    // Calls the operation listed under name after delay seconds (and then every rate
    // seconds when repeating), on the scaled clock.
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void CancelInvoke(const std::string& operation);
    void CancelInvoke();
    bool IsInvoking(const std::string& operation) const;

    // Calls a listed operation by name; false when this component has none by that name.
    bool CallOperation(const std::string& operation, const std::any* argument = nullptr);

    template <class T> T* GetComponent() const;

    // Lifecycle bookkeeping, driven by the world.
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class World;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    uint64_t sequence_ = 0;
    int order_ = 0;
    bool dying_ = false;  // being destroyed: already out of the phase lists
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool startQueued_ = false;
    bool destroyQueued_ = false;
};

}  // namespace quill
