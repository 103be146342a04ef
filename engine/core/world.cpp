// The frame, the component lifecycle, destruction, cloning, routines and invocations.
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "engine/core/log.h"

namespace quill {
namespace {
// Runs a world of game objects one frame at a time. Objects are created detached, then
// AttachToScene lists them, registers their components for the update phases and activates them;
// activation calls Awake and OnEnable and queues Start. Step then advances the clocks and runs, in
// a fixed order, starts, fixed steps, updates, routines, timed calls and late updates, and frees
// queued objects near the end of the frame. Callbacks may create, disable or destroy things during
// a pass, so new work goes to pending lists and removal is mostly deferred. The pointer below
// names the world whose clocks the Time functions read.
World* g_current = nullptr;
enum Phase { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2 };
// Frame times are floats summed in doubles: a wait due within a microsecond is due.
constexpr double kClockSlack = 1e-6;
}  // namespace

// --- Time ------------------------------------------------------------------------------

TimeState& Time::state() { return World::current().time; }
// Inside a fixed step this returns the fixed clock, and deltaTime the fixed step length, so the
// same code gives matching values from FixedUpdate and from Update.
float Time::time() { const TimeState& t = state(); return float(t.inFixedStep ? t.fixedTime : t.time); }
float Time::deltaTime() { const TimeState& t = state(); return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime; }
float Time::unscaledTime() { return float(state().unscaledTime); }
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
float Time::smoothDeltaTime() { return state().smoothDeltaTime; }
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
float Time::fixedTime() { return float(state().fixedTime); }
float Time::timeScale() { return state().timeScale; }
float Time::timeSinceLevelLoad() { const TimeState& t = state(); return float(t.time - t.levelLoadTime); }
int64_t Time::frameCount() { return state().frameCount; }
// A negative scale becomes 0, so the scaled clock can stop but not run backwards.
void Time::setTimeScale(float scale) { state().timeScale = std::max(0.0f, scale); }
// The lower bound keeps the catch-up loop in Step finite: a step of 0 would not move the fixed
// clock towards the scaled one.
void Time::setFixedDeltaTime(float step) { state().fixedDeltaTime = std::max(0.0001f, step); }

// --- World -----------------------------------------------------------------------------

World::World(uint64_t seed) : random(seed) { g_current = this; }

// The world becomes current first because the callbacks run by UnloadScene may read Time. Passing
// false takes persistent objects too, so owned_ is then left with objects outside the scene, such
// as prototypes.
World::~World() {
    MakeCurrent();
    UnloadScene(false);
    routines_.clear();
    // Components may still hold system resources; objects go before systems.
    for (auto& o : owned_) {
        // Links are cut across the whole list before the first object is freed, so that no
        // transform still points at a relative that is already gone.
        o->transform_.parent_ = nullptr;
        o->transform_.children_.clear();
    }
    owned_.clear();
    // The sorted list and the slot table hold raw pointers into systems_, which owns the systems,
    // so they are emptied before it.
    sortedSystems_.clear();
    systemSlots_.clear();
    systems_.clear();
    if (g_current == this) g_current = nullptr;
}

World& World::current() {
    if (!g_current) {
        // The fallback's constructor already sets g_current, and it stays current until another
        // world is constructed or made current.
        static World fallback;  // code run outside any world still has clocks to read
        g_current = &fallback;
    }
    return *g_current;
}
World* World::currentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

// The world owns the object from here on, but it is not in objects_, so lookups and update phases
// do not see it until AttachToScene.
GameObject* World::CreateDetached(const std::string& name) {
    owned_.push_back(std::make_unique<GameObject>(*this, name));
    return owned_.back().get();
}

GameObject* World::CreateObject(const std::string& name, Transform* parent) {
    GameObject* o = CreateDetached(name);
    // Parenting comes before attaching because AttachToScene derives the active state from the
    // parent. The local pose is kept, so the object starts at the parent's origin.
    if (parent) o->transform().SetParent(parent, false);
    AttachToScene(o);
    return o;
}

// Parents come before their descendants, but siblings come out in reverse because the stack pops
// the last one pushed: A with children B and C gives A, C, B.
std::vector<GameObject*> World::SubtreeOf(GameObject* root) {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    return tree;
}

// Expects doomed to hold the complete subtree of each root. It only unlinks and frees, so callers
// must first drop other raw pointers to these objects.
void World::FreeTrees(const std::vector<GameObject*>& roots, const std::unordered_set<const GameObject*>& doomed) {
    // Roots inside another doomed tree stay with it; the others leave their live parents.
    for (GameObject* root : roots)
        if (Transform* parent = root->transform().parent(); parent && !doomed.count(&parent->gameObject()))
            root->transform().SetParent(nullptr, false);
    // Unlink every tree first: objects are freed in any order.
    for (const GameObject* o : doomed) {
        // The set stores const pointers because it serves only for lookup; unlinking needs write
        // access to the same objects.
        GameObject* live = const_cast<GameObject*>(o);
        live->transform_.parent_ = nullptr;
        live->transform_.children_.clear();
    }
    std::erase_if(owned_, [&](const std::unique_ptr<GameObject>& o) { return doomed.count(o.get()) > 0; });
}

// Lower execution order goes first and creation sequence breaks ties: order -5 with sequence 9
// runs before order 0 with sequence 1.
bool World::RunsBefore(const Component* a, const Component* b) {
    return a->order_ != b->order_ ? a->order_ < b->order_ : a->sequence_ < b->sequence_;
}

// The whole tree is listed and registered before anything is activated, so an Awake in one object
// runs when its relatives are already in the scene. Call it once per tree; a second call would
// list and register the same objects again.
void World::AttachToScene(GameObject* root) {
    for (GameObject* o : SubtreeOf(root)) {
        o->inScene_ = true;
        o->prototype_ = false;
        objects_.push_back(o);
        for (const auto& c : o->components_) Register(*c);
    }
    Transform* parent = root->transform().parent();
    // This must follow the loop, since SetHierarchyActive treats an object as inactive until
    // inScene_ is set. A root without a parent counts as having an active one.
    SetHierarchyActive(*root, parent ? parent->gameObject().activeInHierarchy() : true);
}

void World::MarkPrototype(GameObject* root) {
    root->prototype_ = true;
    for (Transform* child : root->transform().children()) MarkPrototype(&child->gameObject());
}

// Runs no callbacks and leaves the scene and phase lists alone, so it suits only trees that were
// not attached to the scene.
void World::DiscardDetached(GameObject* root) {
    const std::vector<GameObject*> tree = SubtreeOf(root);
    FreeTrees({root}, std::unordered_set<const GameObject*>(tree.begin(), tree.end()));
}

Component* World::AddComponent(GameObject& object, const ComponentType& type) {
    std::unique_ptr<Component> c = type.create();
    Component* raw = object.Attach(std::move(c), type);
    // Sequence and order are set before registration and activation because both the phase lists
    // and the start queue sort by them. On a detached object the component just waits for
    // AttachToScene.
    raw->sequence_ = ++sequence_;
    raw->order_ = ComponentRegistry::Get().ExecutionOrder(type);
    if (object.inScene_) {
        Register(*raw);
        if (object.activeInHierarchy_) Activate(*raw);
    }
    return raw;
}

Component* World::AddComponent(GameObject& object, std::type_index type) {
    const ComponentType* known = ComponentRegistry::Get().Find(type);
    if (!known) {
        Log::Error("AddComponent: " + ComponentTypeName(type) + " is not a registered component type");
        return nullptr;
    }
    return AddComponent(object, *known);
}

// Components go to a pending list, not to the phase list itself, so adding one from an Update does
// not change the list RunPhase is walking; it is merged when that phase next begins.
void World::Register(Component& c) {
    const ComponentType& t = *c.type_;
    if (t.hasUpdate) pendingPhase_[kUpdate].push_back(&c);
    if (t.hasLateUpdate) pendingPhase_[kLateUpdate].push_back(&c);
    if (t.hasFixedUpdate) pendingPhase_[kFixedUpdate].push_back(&c);
}

void World::OnActiveChanged(GameObject& object) {
    // A detached object only keeps its own flag; AttachToScene works out the effective state
    // later.
    if (!object.inScene_) return;
    Transform* parent = object.transform().parent();
    SetHierarchyActive(object, parent ? parent->gameObject().activeInHierarchy() : true);
}

// Recomputes the effective state and passes it down. When it is unchanged the descent stops,
// because the children depend on this object only through that value.
void World::SetHierarchyActive(GameObject& object, bool parentActive) {
    const bool active = parentActive && object.activeSelf_ && object.inScene_;
    if (active == object.activeInHierarchy_) return;
    object.activeInHierarchy_ = active;
    // Callbacks may add components; iterate over a snapshot.
    std::vector<Component*> comps;
    for (const auto& c : object.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (active) {
            // Checked again for each component, since an earlier Awake or OnEnable may have
            // switched the object off; the remaining components must then not be activated.
            if (object.activeInHierarchy_) Activate(*c);
        } else {
            Deactivate(*c);
            // Deactivating the object ends its routines for good; reactivation does not resume
            // them. Disabling a single component goes through Deactivate alone and leaves its
            // routines running.
            StopRoutines(*c, nullptr);
        }
    }
    // The child list is copied because callbacks may reparent objects. The children receive the
    // object's present state, not the local value, which a callback may have outdated.
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) SetHierarchyActive(child->gameObject(), object.activeInHierarchy_);
}

// Awake runs once in a component's life, even when the component is disabled, while OnEnable also
// needs it enabled. The flag is set before the call so that a nested activation does not repeat
// Awake.
void World::Activate(Component& c) {
    if (c.dying_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // The conditions are read after Awake, which may have disabled the component or its object.
    // enabledCalled_ pairs each OnEnable with one OnDisable, even if Awake itself toggled the
    // component.
    if (c.enabled_ && !c.enabledCalled_ && c.gameObject_->activeInHierarchy_) {
        c.enabledCalled_ = true;
        c.OnEnable();
        QueueStart(c);
    }
}

void World::Deactivate(Component& c) {
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

void World::OnComponentEnabledChanged(Component& c) {
    // Before Awake there is nothing to do, because Activate reads enabled_ when the object becomes
    // active.
    if (!c.gameObject_->activeInHierarchy_ || !c.awoken_) return;
    if (c.enabled_) Activate(c);
    else Deactivate(c);
}

void World::QueueStart(Component& c) {
    // started_ stays set once Start has been chosen to run, so disabling and enabling again does
    // not bring a second Start.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    pendingStart_.push_back(&c);
}

void World::RunPendingStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Ref<Component>> batch;
    // The queue is swapped out first, so components activated by a Start form a new batch for the
    // next call instead of growing this one. Refs let entries freed since queuing drop out.
    batch.swap(pendingStart_);
    std::vector<Component*> live;
    for (const Ref<Component>& r : batch)
        if (Component* c = r.get()) live.push_back(c);
    std::stable_sort(live.begin(), live.end(), RunsBefore);
    for (Component* c : live) {
        if (!Ref<Component>(c)) continue;
        // Cleared before the checks below: a component that is disabled at this moment loses its
        // place, and its next activation can queue it again.
        c->startQueued_ = false;
        if (c->dying_ || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
}

void World::RunPhase(int phase) {
    auto& list = phases_[phase];
    auto& pending = pendingPhase_[phase];
    // New components are merged and sorted in before the walk starts, so RunsBefore holds across
    // old and new ones.
    if (!pending.empty()) {
        list.insert(list.end(), pending.begin(), pending.end());
        pending.clear();
        std::stable_sort(list.begin(), list.end(), RunsBefore);
    }
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Tested at each component's turn, so one that an earlier component just disabled is
        // skipped in the same pass. Requiring started_ means no update comes before Start.
        if (c->dying_ || !c->started_ || !c->enabled_ || !c->gameObject_->activeInHierarchy_) continue;
        switch (phase) {
            case kUpdate: c->Update(); break;
            case kLateUpdate: c->LateUpdate(); break;
            default: c->FixedUpdate(); break;
        }
    }
}

size_t World::NextSystemSlot() {
    // The counter is shared by all worlds, so a slot number is handed out once per process, also
    // when threads ask at the same time.
    static std::atomic<size_t> next{0};
    return next++;
}

WorldSystem& World::AddSystem(std::type_index type, size_t slot, std::unique_ptr<WorldSystem> system) {
    WorldSystem* s = system.get();
    systems_.emplace(type, std::move(system));
    // The table grows to fit the slot and gaps stay null: slot 5 in a table of two entries resizes
    // it to six, with 2 to 4 empty.
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
    systemSlots_[slot] = s;
    // The order of a running hook stays as it was.
    if (systemHookDepth_ > 0) addedInHook_.push_back(s);
    else InsertSorted(s);
    return *s;
}

// Lower priority first; equal priorities keep the order of their types, as they always have.
void World::InsertSorted(WorldSystem* system) {
    auto typeOf = [this](const WorldSystem* s) {
        for (const auto& [type, owned] : systems_)
            if (owned.get() == s) return type;
        return std::type_index(typeid(void));
    };
    const int priority = system->Priority();
    const std::type_index type = typeOf(system);
    // Finds the first system that must run after the new one and inserts before it. With
    // priorities 0, 10 and 20, a new 10 lands before or after the existing 10 by type, but ahead
    // of 20.
    auto at = std::find_if(sortedSystems_.begin(), sortedSystems_.end(), [&](const WorldSystem* s) {
        const int p = s->Priority();
        return p > priority || (p == priority && type < typeOf(s));
    });
    sortedSystems_.insert(at, system);
}

// Hooks may nest, so depth is counted and only the outermost call inserts the systems added
// meanwhile. Inserting earlier would shift the indices of the loop; the new systems miss the hook
// in progress.
template <class F> void World::ForSystems(F f) {
    ++systemHookDepth_;
    for (size_t i = 0; i < sortedSystems_.size(); ++i) f(*sortedSystems_[i]);
    if (--systemHookDepth_ == 0 && !addedInHook_.empty()) {
        std::vector<WorldSystem*> added;
        added.swap(addedInHook_);
        for (WorldSystem* s : added) InsertSorted(s);
    }
}

void World::Step(float dt) {
    MakeCurrent();
    TimeState& t = time;
    ++t.frameCount;
    dt = std::max(0.0f, dt);
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    // The cap applies before scaling, and only to the scaled clock. With a maximum of 0.1 and a
    // scale of 0.5, a dt of 0.5 advances time by 0.05 but unscaledTime by 0.5.
    t.deltaTime = std::min(dt, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    // Each frame moves the smoothed value a fifth of the way to the new delta: from 0.010 with a
    // delta of 0.020 it becomes 0.012. The first frame seeds it.
    t.smoothDeltaTime = t.frameCount == 1 ? t.deltaTime : t.smoothDeltaTime + (t.deltaTime - t.smoothDeltaTime) * 0.2f;

    RunPendingStarts();

    // Fixed steps catch up with the scaled clock; none while the time scale is 0.
    while (t.fixedDeltaTime > 0 && t.fixedTime + t.fixedDeltaTime <= t.time + kClockSlack) {
        // With a step of 0.02, a fixed clock at 0 and time at 0.05, steps run at 0.02 and 0.04,
        // and the remaining 0.01 carries over to later frames.
        t.fixedTime += t.fixedDeltaTime;
        ++t.fixedStepCount;
        t.inFixedStep = true;
        RunPhase(kFixedUpdate);
        // Read after FixedUpdate, so a step length changed there already reaches the systems in
        // this step.
        const float step = t.fixedDeltaTime;
        ForSystems([step](WorldSystem& s) { s.FixedStep(step); });
        ResumeRoutines(true);
        t.inFixedStep = false;
        // Components activated during the step get their Start before the next fixed step, so they
        // can take part in it.
        RunPendingStarts();
    }

    ForSystems([](WorldSystem& s) { s.BeforeUpdate(); });
    // BeforeUpdate hooks may have activated components; starting them here lets them join this
    // frame's Update.
    RunPendingStarts();
    RunPhase(kUpdate);
    ForSystems([](WorldSystem& s) { s.AfterUpdate(); });
    // Routines and timed calls run between Update and LateUpdate, so late updates see what they
    // changed.
    ResumeRoutines(false);
    RunInvokes();
    ForSystems([](WorldSystem& s) { s.AfterRoutines(); });
    RunPhase(kLateUpdate);
    ForSystems([](WorldSystem& s) { s.AfterLateUpdate(); });

    // Queued objects live through the late updates and are freed here. The sweep follows because
    // destruction stops routines and cancels timed calls, leaving entries to remove.
    DestroyQueued();
    SweepRoutines();
    ForSystems([](WorldSystem& s) { s.EndOfFrame(); });
}

// --- destruction -----------------------------------------------------------------------

void World::Destroy(GameObject* object) {
    // The flag keeps an object from being queued twice. Until the end of the frame it goes on
    // updating, though lookups by plain name or tag already skip it.
    if (!object || object->destroyQueued_) return;
    object->destroyQueued_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyQueued_) return;
    component->destroyQueued_ = true;
    componentDestroyQueue_.push_back(component);
}

void World::DestroyQueued() {
    // Destruction callbacks may destroy more; those wait for the next frame.
    std::vector<Ref<GameObject>> objects;
    // Both queues are turned into Refs before callbacks run, because destroying one entry may free
    // another; a freed one then resolves to null.
    for (GameObject* o : destroyQueue_) objects.push_back(o);
    destroyQueue_.clear();
    std::vector<Ref<Component>> comps;
    for (Component* c : componentDestroyQueue_) comps.push_back(c);
    componentDestroyQueue_.clear();

    for (const Ref<Component>& r : comps) {
        Component* c = r.get();
        if (!c || c->dying_) continue;
        GameObject& o = *c->gameObject_;
        // OnDisable and OnDestroy run while the component is still attached. Routines and timed
        // calls are stopped afterwards, which also catches those started by these callbacks.
        Deactivate(*c);
        if (c->awoken_) c->OnDestroy();
        StopRoutines(*c, nullptr);
        CancelInvoke(*c, nullptr);
        c->dying_ = true;
        // The phase lists hold raw pointers, so the component must leave them before the last
        // erase frees it.
        for (auto& list : phases_) std::erase(list, c);
        for (auto& list : pendingPhase_) std::erase(list, c);
        std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::vector<GameObject*> roots;
    for (const Ref<GameObject>& r : objects)
        if (GameObject* o = r.get()) roots.push_back(o);
    DestroyNow(roots, true);
}

void World::DestroyNow(const std::vector<GameObject*>& roots, bool callbacks) {
    // All trees in one pass over the world's lists, so destroying many roots (a scene
    // unload) costs the size of the world once rather than once per root.
    std::unordered_set<const GameObject*> doomed;
    std::vector<GameObject*> tops, tree;
    for (GameObject* root : roots) {
        // A root inside an earlier tree is skipped. If a child is listed before its parent, both
        // become tops, and the insert test below keeps the child's objects from being gathered
        // twice.
        if (!root || doomed.count(root)) continue;
        tops.push_back(root);
        for (GameObject* o : SubtreeOf(root))
            if (doomed.insert(o).second) tree.push_back(o);
    }
    if (tops.empty()) return;
    // Refs are collected up front because callbacks may add or free components while the loop
    // below runs.
    std::vector<Ref<Component>> comps;
    for (GameObject* o : tree)
        for (const auto& c : o->components_) comps.push_back(c.get());
    for (const Ref<Component>& r : comps) {
        Component* c = r.get();
        if (!c || c->dying_) continue;
        // Without callbacks only OnDisable and OnDestroy are left out; routines and timed calls
        // still end.
        if (callbacks) {
            Deactivate(*c);
            if (c->awoken_) c->OnDestroy();
        }
        StopRoutines(*c, nullptr);
        CancelInvoke(*c, nullptr);
    }
    std::unordered_set<const Component*> dead;
    // The objects are walked again instead of reusing comps, so components that callbacks added to
    // the tree are marked and removed as well.
    for (GameObject* o : tree)
        for (const auto& c : o->components_) {
            c->dying_ = true;
            dead.insert(c.get());
        }
    for (auto& list : phases_) std::erase_if(list, [&](Component* c) { return dead.count(c) > 0; });
    for (auto& list : pendingPhase_) std::erase_if(list, [&](Component* c) { return dead.count(c) > 0; });
    std::erase_if(objects_, [&](GameObject* o) { return doomed.count(o) > 0; });
    std::erase_if(destroyQueue_, [&](GameObject* o) { return doomed.count(o) > 0; });
    // Freeing comes last, once the phase and scene lists no longer point into these trees.
    FreeTrees(tops, doomed);
}

void World::UnloadScene(bool keepPersistent) {
    MakeCurrent();
    std::vector<GameObject*> roots;
    // Persistence is read on roots only, so a kept root keeps its whole tree, and the flag on a
    // child does not save it from its root.
    for (GameObject* o : RootObjects())
        if (!(keepPersistent && o->persistent_)) roots.push_back(o);
    DestroyNow(roots, true);
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    SweepRoutines();
    ForSystems([](WorldSystem& s) { s.SceneUnloaded(); });
    // Restarts timeSinceLevelLoad at 0 while the world's own clock runs on.
    time.levelLoadTime = time.time;
}

void World::NotifySceneLoaded() {
    ForSystems([](WorldSystem& s) { s.SceneLoaded(); });
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* o : objects_)
        if (!o->transform().parent()) out.push_back(o);
    return out;
}

// --- finding ---------------------------------------------------------------------------

GameObject* World::Find(const std::string& nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    // A plain name matches an active object at any depth, in the order objects were attached. A
    // path must begin at a root: "Ship/Gun/Barrel" looks for a root "Ship" and then "Gun/Barrel"
    // below it.
    if (slash == std::string::npos) {
        for (GameObject* o : objects_)
            if (o->activeInHierarchy_ && !o->destroyQueued_ && o->name == nameOrPath) return o;
        return nullptr;
    }
    const std::string rootName = nameOrPath.substr(0, slash);
    for (GameObject* o : objects_) {
        // Several roots may share the name, so the search goes on until one of them holds the path
        // with an active object at its end.
        if (o->transform().parent() || o->name != rootName) continue;
        if (Transform* t = o->transform().Find(std::string_view(nameOrPath).substr(slash + 1)))
            if (t->gameObject().activeInHierarchy_) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_ && !o->destroyQueued_ && o->tag == tag) return o;
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_ && !o->destroyQueued_ && o->tag == tag) out.push_back(o);
    return out;
}

// --- cloning ---------------------------------------------------------------------------

CloneContext World::CloneTree(const GameObject& original, Transform* parent, GameObject*& copyRoot) {
    // Copies in two passes: first the whole tree of objects and components, then the fields. A
    // field may refer to something later in the tree, so the map from originals to copies must be
    // complete before fields are cloned.
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    struct Item { const GameObject* from; Transform* parent; };
    std::vector<Item> stack{{&original, parent}};
    copyRoot = nullptr;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        GameObject* copy = CreateDetached(item.from->name);
        if (!copyRoot) copyRoot = copy;
        copy->tag = item.from->tag;
        copy->layer_ = item.from->layer_;
        copy->isStatic = item.from->isStatic;
        copy->activeSelf_ = item.from->activeSelf_;
        // Parented before the pose is written, so the local values copied below are relative to
        // the new parent.
        if (item.parent) copy->transform().SetParent(item.parent, false);
        const Transform& ft = item.from->transform();
        copy->transform_.localPosition_ = ft.localPosition();
        copy->transform_.localRotation_ = ft.localRotation();
        copy->transform_.localScale_ = ft.localScale();
        ctx.map[item.from] = copy;
        for (const auto& c : item.from->components_) {
            std::unique_ptr<Component> nc = c->type_->create();
            nc->enabled_ = c->enabled_;
            Component* raw = copy->Attach(std::move(nc), *c->type_);
            // Copies get fresh sequence numbers and so run after older components of equal order,
            // while the execution order itself is carried over.
            raw->sequence_ = ++sequence_;
            raw->order_ = c->order_;
            ctx.map[c.get()] = raw;
            pairs.emplace_back(c.get(), raw);
        }
        const auto& kids = ft.children();
        // Pushed in reverse so that they pop in the original order, which keeps the copy's child
        // order the same as the original's.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&(*it)->gameObject(), &copy->transform()});
    }
    for (auto [from, to] : pairs)
        for (const FieldInfo& f : from->type_->fields) f.clone(to, from, ctx);
    return ctx;
}

GameObject* World::CloneForScene(const GameObject& original, Transform* parent) {
    MakeCurrent();
    GameObject* copy = nullptr;
    CloneTree(original, nullptr, copy);
    // Only the root's name gets the suffix; a copy of a prototype keeps the plain name.
    if (!original.prototype_) copy->name = original.name + "(Clone)";
    if (parent) copy->transform().SetParent(parent, false);
    return copy;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = CloneForScene(original, parent);
    AttachToScene(copy);
    return copy;
}

GameObject* World::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    GameObject* copy = CloneForScene(original, parent);
    // The world pose is set after parenting, so it holds whatever the parent's pose, and before
    // attaching, so Awake already sees it.
    copy->transform().setPositionAndRotation(position, rotation);
    AttachToScene(copy);
    return copy;
}

// --- routines --------------------------------------------------------------------------

RoutineEntry* World::AdoptRoutine(Component& owner, std::string name, Routine::Handle handle) {
    // The coroutine's promise keeps a raw pointer to its entry. Each entry is its own allocation,
    // so that pointer holds when routines_ grows.
    auto entry = std::make_unique<RoutineEntry>();
    entry->handle = handle;
    entry->owner = &owner;
    entry->ownerSlot = owner.handleSlot();
    entry->ownerGeneration = owner.handleGeneration();
    entry->name = std::move(name);
    handle.promise().entry = entry.get();
    routines_.push_back(std::move(entry));
    return routines_.back().get();
}

RoutineHandle World::StartRoutine(Component& owner, std::string name, Routine routine) {
    // Release hands the coroutine frame to this function, which must therefore destroy it itself
    // when the owner is inactive.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Warning("Routine '" + name + "' could not start: object '" + owner.gameObject().name + "' is inactive");
        h.destroy();
        return {};
    }
    RoutineEntry* entry = AdoptRoutine(owner, std::move(name), h);
    RoutineHandle result(entry->done);
    // The body runs at once up to its first wait, so a routine without waits is finished before
    // the caller gets its handle.
    RunRoutine(*entry);
    return result;
}

void World::RunRoutine(RoutineEntry& entry) {
    if (entry.stopped || *entry.done || !entry.handle) return;
    // The previous entry is saved because a routine may start or finish another from inside its
    // body, which nests these calls.
    RoutineEntry* previous = runningRoutine_;
    runningRoutine_ = &entry;
    entry.running = true;
    entry.wait = WaitKind::None;
    entry.handle.resume();
    entry.running = false;
    runningRoutine_ = previous;
    if (entry.handle.done()) FinishRoutine(entry);
    else if (entry.stopped) {
        // A routine that was stopped during its own run could not be destroyed while executing, so
        // its frame is freed here, after control has returned.
        entry.handle.destroy();
        entry.handle = {};
    }
}

void World::FinishRoutine(RoutineEntry& entry) {
    *entry.done = true;
    if (entry.handle) {
        entry.handle.destroy();
        entry.handle = {};
    }
    // Whoever waits for this routine goes on at once.
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.wait == WaitKind::Routine && r.waitingOn == entry.done && !r.running && !r.stopped) {
            r.waitingOn.reset();
            RunRoutine(r);
        }
    }
}

void World::StopRoutines(const Component& owner, const std::string* name) {
    // A null name matches each routine of the owner. Entries stay in the list for SweepRoutines,
    // since a loop over routines_ may be in progress further up the call stack.
    for (auto& e : routines_) {
        if (e->owner != &owner || e->stopped || *e->done) continue;
        if (name && e->name != *name) continue;
        e->stopped = true;
        *e->done = true;
        if (!e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
        }
    }
}

bool World::IsRoutineRunning(const Component& owner, const std::string& name) const {
    for (const auto& e : routines_)
        if (e->owner == &owner && e->name == name && !e->stopped && !*e->done) return true;
    return false;
}

size_t World::routineCount() const {
    size_t n = 0;
    for (const auto& e : routines_)
        if (!e->stopped && !*e->done) ++n;
    return n;
}

void World::ResumeRoutines(bool fixed) {
    // The count is taken once, so routines started during this pass are not looked at until a
    // later one.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped || *e.done || e.running || !e.handle) continue;
        bool ready = false;
        if (fixed) {
            // For this wait waitFrame is compared with the fixed step count; the waits below
            // compare it with the frame count.
            ready = e.wait == WaitKind::NextFixedStep && time.fixedStepCount > e.waitFrame;
        } else {
            switch (e.wait) {
                // Both tests must pass, so even a wait of zero seconds lasts until a later frame.
                case WaitKind::Seconds: ready = time.frameCount > e.waitFrame && time.time >= e.deadline - kClockSlack; break;
                case WaitKind::RealSeconds:
                    ready = time.frameCount > e.waitFrame && time.unscaledTime >= e.deadline - kClockSlack;
                    break;
                case WaitKind::NextFrame: ready = time.frameCount > e.waitFrame; break;
                case WaitKind::Until: ready = e.condition && e.condition(); break;
                // Waits for another routine are not polled; FinishRoutine resumes them.
                default: break;
            }
        }
        if (ready) RunRoutine(e);
    }
}

void World::SweepRoutines() {
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
        // A running entry is kept because RunRoutine still uses it after the coroutine returns.
        return !e->running && (e->stopped || *e->done) && !e->handle;
    });
    std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });
}

// --- invocations -----------------------------------------------------------------------

void World::Invoke(Component& owner, const std::string& op, float delay, float rate) {
    // The operation is looked up now, so an unknown name is reported at the call and not when it
    // falls due. A negative delay counts as 0.
    const OperationInfo* call = owner.type().Operation(op);
    if (!call) {
        Log::Error("Invoke: " + owner.type().name + " has no operation '" + op + "'");
        return;
    }
    invocations_.push_back({&owner, owner.handleSlot(), owner.handleGeneration(), op, call,
                            time.time + std::max(0.0f, delay), rate});
}

void World::CancelInvoke(const Component& owner, const std::string* op) {
    // Entries are only marked here and erased by SweepRoutines, so a call made by RunInvokes can
    // cancel others without shifting its indices.
    for (Invocation& i : invocations_)
        if (i.owner == &owner && (!op || i.op == *op)) i.cancelled = true;
}

bool World::IsInvoking(const Component& owner, const std::string& op) const {
    for (const Invocation& i : invocations_)
        if (!i.cancelled && i.owner == &owner && i.op == op) return true;
    return false;
}

void World::RunInvokes() {
    // Calls scheduled during this pass lie beyond n and wait for the next frame, even with no
    // delay.
    const size_t n = invocations_.size();
    for (size_t k = 0; k < n; ++k) {
        if (invocations_[k].cancelled || time.time < invocations_[k].due - kClockSlack) continue;
        Invocation& inv = invocations_[k];
        // The owner is found again by slot and generation, not by the stored pointer. Its active
        // state is not tested, so timed calls go on while the object is inactive.
        Component* owner = static_cast<Component*>(HandleTable::Resolve(inv.slot, inv.generation));
        if (!owner) { inv.cancelled = true; continue; }
        // A negative rate means a single call. Otherwise the due time advances from its old value,
        // not from now: due at 1.0 with rate 0.1, a frame at 1.25 calls once and sets 1.1, and
        // later frames catch up one call each.
        if (inv.rate < 0) inv.cancelled = true;
        else inv.due += std::max(inv.rate, 1e-4f);
        const OperationInfo* call = inv.call;
        call->call(owner, nullptr);  // may push more invocations: inv is not used after this
    }
}

}  // namespace quill
