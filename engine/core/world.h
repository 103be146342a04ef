// A world: the live scene's objects, the lifecycle that drives their components, the
// clocks, the random generator, timed routines, delayed invocations and the engine
// systems (physics, audio, animation...) that hook into the frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/core/component_type.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace quill {

// An engine module that takes part in the frame. Each hook runs at its place in the
// frame order: fixed steps (fixed updates, then FixedStep), then BeforeUpdate (input),
// updates, routines, AfterRoutines (animators), late updates, AfterLateUpdate (audio,
// render, UI), EndOfFrame.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
    virtual void BeforeUpdate() {}
    virtual void AfterUpdate() {}
    virtual void AfterRoutines() {}
    virtual void AfterLateUpdate() {}
    virtual void EndOfFrame() {}
    // The old scene's objects are gone; a new scene is about to load.
    virtual void SceneUnloaded() {}
    // A scene file has been loaded and its objects have woken.
    virtual void SceneLoaded() {}
    // Within a hook, lower runs first.
    virtual int Priority() const { return 0; }
};

class World {
public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (or the one made last); components reach Time,
    // Random and the systems through it.
    static World& current();
    static World* currentOrNull();
    void MakeCurrent();

    TimeState time;
    RandomGenerator random;
    std::string contentDir;  // where scenes, templates and assets are read from

    // --- objects ---
    GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
    // Marks the object (with its children) for destruction at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Clones an object tree (references inside it follow the copy); Awake and OnEnable
    // run inside the call, Start on the next frame.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);

    GameObject* Find(const std::string& nameOrPath) const;          // active objects only
    GameObject* FindWithTag(const std::string& tag) const;          // active objects only
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // Live scene objects in creation order (prototypes excluded).
    const std::vector<GameObject*>& objects() const { return objects_; }
    std::vector<GameObject*> RootObjects() const;

    // --- the frame ---
    // Advances the world by one frame of dt unscaled seconds.
    void Step(float dt);
    // Ends every routine and invocation, destroys every object: the scene is unloaded.
    // Persistent roots survive when keepPersistent.
    void UnloadScene(bool keepPersistent);

    // --- systems ---
    template <class S> S& GetSystem();
    template <class S> S* FindSystem() const;

    // --- used by the loader and by components ---
    // An object that is not yet part of the scene: no lifecycle runs until Activate.
    GameObject* CreateDetached(const std::string& name);
    // Brings a detached tree into the scene: Awake and OnEnable run for its active parts.
    void AttachToScene(GameObject* root);
    // Destroys a detached (never activated) tree at once, with no callbacks.
    void DiscardDetached(GameObject* root);
    void MarkPrototype(GameObject* root);
    Component* AddComponent(GameObject& object, const ComponentType& type);
    // Null, with an error logged, when the type was never registered.
    Component* AddComponent(GameObject& object, std::type_index type);
    CloneContext CloneTree(const GameObject& original, Transform* parent, GameObject*& copy);

    // Routines and invocations (Component forwards here).
    RoutineHandle StartRoutine(Component& owner, std::string name, Routine routine);
    void StopRoutines(const Component& owner, const std::string* name);
    bool IsRoutineRunning(const Component& owner, const std::string& name) const;
    RoutineEntry* runningRoutine() const { return runningRoutine_; }
    void RunRoutine(RoutineEntry& entry);
    RoutineEntry* AdoptRoutine(Component& owner, std::string name, Routine::Handle handle);
    void Invoke(Component& owner, const std::string& op, float delay, float rate);
    void CancelInvoke(const Component& owner, const std::string* op);
    bool IsInvoking(const Component& owner, const std::string& op) const;

    // Lifecycle hooks from GameObject and Component.
    void OnActiveChanged(GameObject& object);
    void OnComponentEnabledChanged(Component& c);

    size_t routineCount() const;
    void NotifySceneLoaded();

private:
    void SetHierarchyActive(GameObject& object, bool parentActive);
    void Activate(Component& c);
    void Deactivate(Component& c);
    void QueueStart(Component& c);
    void RunPendingStarts();
    void RunPhase(int phase);
    void ResumeRoutines(bool fixed);
    void RunInvokes();
    void FinishRoutine(RoutineEntry& entry);
    void SweepRoutines();
    void DestroyQueued();
    // Destroys the trees under roots (a root may lie inside another's tree).
    void DestroyNow(const std::vector<GameObject*>& roots, bool callbacks);
    // Every object of the tree under root, root first.
    static std::vector<GameObject*> SubtreeOf(GameObject* root);
    // Takes the trees out of their live parents and frees every doomed object.
    void FreeTrees(const std::vector<GameObject*>& roots, const std::unordered_set<const GameObject*>& doomed);
    // A detached copy of original for Instantiate, named and parented.
    GameObject* CloneForScene(const GameObject& original, Transform* parent);
    // Phase order: the declared execution order, then creation order.
    static bool RunsBefore(const Component* a, const Component* b);
    void Register(Component& c);
    WorldSystem& AddSystem(std::type_index type, size_t slot, std::unique_ptr<WorldSystem> system);
    void InsertSorted(WorldSystem* system);
    template <class F> void ForSystems(F f);
    // A small number per system type, so finding a system is an index, not a search.
    static size_t NextSystemSlot();
    template <class S> static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }

    struct Invocation {
        Component* owner;
        uint32_t slot, generation;
        std::string op;
        const OperationInfo* call;  // op of the owner's type, found when it was asked for
        double due;
        float rate;  // < 0: once
        bool cancelled = false;
    };

    std::vector<std::unique_ptr<GameObject>> owned_;  // every object, detached and prototypes too
    std::vector<GameObject*> objects_;                // live scene objects, creation order
    std::vector<Component*> phases_[3];               // update, late update, fixed update lists
    std::vector<Component*> pendingPhase_[3];
    std::vector<Ref<Component>> pendingStart_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<Invocation> invocations_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::map<std::type_index, std::unique_ptr<WorldSystem>> systems_;  // owns them
    std::vector<WorldSystem*> systemSlots_;    // by SystemSlot<S>(), null where absent
    std::vector<WorldSystem*> sortedSystems_;  // hook order: priority, then type
    std::vector<WorldSystem*> addedInHook_;    // created while a hook ran: join afterwards
    int systemHookDepth_ = 0;
    RoutineEntry* runningRoutine_ = nullptr;
    uint64_t sequence_ = 0;
    bool phaseListsDirty_ = false;
};

// --- templates -------------------------------------------------------------------------

template <class S> S& World::GetSystem() {
    const size_t slot = SystemSlot<S>();
    if (slot < systemSlots_.size() && systemSlots_[slot]) return static_cast<S&>(*systemSlots_[slot]);
    return static_cast<S&>(AddSystem(typeid(S), slot, std::make_unique<S>(*this)));
}

template <class S> S* World::FindSystem() const {
    const size_t slot = SystemSlot<S>();
    return slot < systemSlots_.size() ? static_cast<S*>(systemSlots_[slot]) : nullptr;
}

template <class T> std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* o : objects_) {
        if (o->destroyQueued() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (const auto& c : o->components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T> T* World::FindObjectOfType(bool includeInactive) const {
    for (GameObject* o : objects_) {
        if (o->destroyQueued() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

// T must have been registered (the module's or the game's registration lists it).
template <class T> T* GameObject::AddComponent() {
    return static_cast<T*>(world_->AddComponent(*this, typeid(T)));
}

}  // namespace quill
