// Game objects: activation, layers, component attachment and messages by name.
#include "engine/core/game_object.h"

#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace quill {

// Carries out state changes, component attachment and named messages for scene nodes, along with
// the component calls that depend on the node. Setters return early when nothing changes, and
// otherwise store the new value before telling the world or the transform's observers. Messages
// pass through Deliver, which picks receivers by the operations their type lists, and then through
// Report, which logs a missing receiver on request. Routines and delayed calls are forwarded to
// the world with the component as their owner. A component must have gone through Attach first,
// since these calls follow its object and type pointers.
GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world), transform_(this) {}

GameObject::~GameObject() {
    // Unlinks both directions so that no other transform keeps a pointer to this one. Children are
    // left without a parent, not destroyed.
    for (Transform* child : transform_.children_) child->parent_ = nullptr;
    if (Transform* p = transform_.parent_) std::erase(p->children_, &transform_);
}

void GameObject::setLayer(int layer) {
    const int clamped = Clamp(layer, 0, 31);
    // Compared after clamping, so asking for 40 on layer 31 changes nothing and notifies nobody.
    if (clamped == layer_) return;
    layer_ = clamped;
    transform_.NotifyObservers(TransformObserver::Change::Layer);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->OnActiveChanged(*this);
}

void GameObject::OnParentChanged() { world_->OnActiveChanged(*this); }

// Takes ownership and sets the back-pointers, but runs no lifecycle callback. Only the address of
// the type is kept, so it must outlive the component.
Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
    c->gameObject_ = this;
    c->type_ = &type;
    components_.push_back(std::move(c));
    return components_.back().get();
}

Component* GameObject::AddComponent(const std::string& typeName) {
    const ComponentType* type = ComponentRegistry::Get().Find(typeName);
    return type ? world_->AddComponent(*this, *type) : nullptr;
}

bool GameObject::Deliver(const std::string& operation, const std::any& argument) {
    if (!activeInHierarchy_) return false;
    // Receivers are collected as handles before any call, because an operation may add or destroy
    // components and so disturb components_. One destroyed by an earlier receiver is skipped, and
    // one added meanwhile does not get this message.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : components_)
        if (c->type().Operation(operation)) receivers.push_back(c.get());
    bool delivered = false;
    for (const Ref<Component>& r : receivers)
        if (Component* c = r.get()) delivered |= c->CallOperation(operation, argument.has_value() ? &argument : nullptr);
    return delivered;
}

namespace {
bool Report(bool delivered, const std::string& operation, const GameObject& o, SendOptions options) {
    if (!delivered && options == SendOptions::RequireReceiver)
        Log::Error("SendMessage " + operation + " has no receiver on '" + o.path() + "'");
    return delivered;
}
}  // namespace

bool GameObject::SendMessage(const std::string& operation, const std::any& argument, SendOptions options) {
    return Report(Deliver(operation, argument), operation, *this, options);
}

bool GameObject::SendMessageUpwards(const std::string& operation, const std::any& argument, SendOptions options) {
    bool delivered = false;
    // An inactive object receives nothing, but the walk still goes on to its ancestors.
    for (Transform* t = &transform_; t; t = t->parent()) delivered |= t->gameObject().Deliver(operation, argument);
    return Report(delivered, operation, *this, options);
}

bool GameObject::BroadcastMessage(const std::string& operation, const std::any& argument, SendOptions options) {
    bool delivered = false;
    // Handles rather than pointers, since an operation may destroy objects still waiting on the
    // stack.
    std::vector<Ref<GameObject>> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back().get();
        stack.pop_back();
        // Skipping an inactive object skips its whole subtree, as its children are never pushed.
        if (!o || !o->activeInHierarchy_) continue;
        delivered |= o->Deliver(operation, argument);
        // Children are read after the delivery, so one attached by the operation is reached too.
        // The last child is visited first.
        for (Transform* child : o->transform_.children()) stack.push_back(&child->gameObject());
    }
    return Report(delivered, operation, *this, options);
}

std::string GameObject::path() const {
    std::string p = name;
    // Built from the leaf upwards: "Gun", then "Arm/Gun", then "Player/Arm/Gun".
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

// --- Component -------------------------------------------------------------------------

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    gameObject_->world().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
    return world().StartRoutine(*this, std::move(name), std::move(routine));
}
void Component::StopRoutine(const std::string& name) { world().StopRoutines(*this, &name); }
// A null name stands for all routines of this component; CancelInvoke uses it in the same way.
void Component::StopAllRoutines() { world().StopRoutines(*this, nullptr); }
bool Component::IsRoutineRunning(const std::string& name) const { return world().IsRoutineRunning(*this, name); }

// The negative rate marks a call that does not repeat.
void Component::Invoke(const std::string& operation, float delay) { world().Invoke(*this, operation, delay, -1); }
void Component::InvokeRepeating(const std::string& operation, float delay, float rate) {
    world().Invoke(*this, operation, delay, rate);
}
void Component::CancelInvoke(const std::string& operation) { world().CancelInvoke(*this, &operation); }
void Component::CancelInvoke() { world().CancelInvoke(*this, nullptr); }
bool Component::IsInvoking(const std::string& operation) const { return world().IsInvoking(*this, operation); }

bool Component::CallOperation(const std::string& operation, const std::any* argument) {
    const OperationInfo* op = type_->Operation(operation);
    // False when the type lists no such operation, and also when the operation itself returns
    // false.
    return op && op->call(this, argument);
}

}  // namespace quill
