// A node of a scene: name, tag, layer, active flags, its transform and its components.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace quill {

class World;

enum class SendOptions { DontRequireReceiver, RequireReceiver };

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    bool isStatic = false;

    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; other values are clamped

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }

    // Survives scene loads (only root objects can).
    bool persistent() const { return persistent_; }
    void setPersistent(bool p) { persistent_ = p; }

    // Components.
    template <class T> T* AddComponent();
    Component* AddComponent(const std::string& typeName);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Messages by operation name. Only active objects receive; a receiver may be disabled.
    // "No receiver" is silent unless RequireReceiver is asked for, which logs an error.
    bool SendMessage(const std::string& operation, const std::any& argument = {},
                     SendOptions options = SendOptions::DontRequireReceiver);
    // To this object and each of its ancestors.
    bool SendMessageUpwards(const std::string& operation, const std::any& argument = {},
                            SendOptions options = SendOptions::DontRequireReceiver);
    // To this object and all of its descendants.
    bool BroadcastMessage(const std::string& operation, const std::any& argument = {},
                          SendOptions options = SendOptions::DontRequireReceiver);

    // The path of names from the scene root, "Root/Child".
    std::string path() const;
    // A prototype is a template's master copy: never active, never found, only cloned.
    bool isPrototype() const { return prototype_; }
    bool inScene() const { return inScene_; }
    bool destroyQueued() const { return destroyQueued_; }

    void OnParentChanged();

private:
    friend class World;
    bool Deliver(const std::string& operation, const std::any& argument);
    Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);

    World* world_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool persistent_ = false;
    bool prototype_ = false;
    bool inScene_ = false;
    bool destroyQueued_ = false;
};

// --- templates -------------------------------------------------------------------------

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }

template <class T> T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && inScene_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children())
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace quill

namespace quill {

// A transform lives as long as its object, so its handle is the object's.
template <>
class Ref<Transform> {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(Transform* t) : object_(t ? &t->gameObject() : nullptr) {}
    Transform* get() const { GameObject* g = object_.get(); return g ? &g->transform() : nullptr; }
    Transform* operator->() const { return get(); }
    Transform& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool assigned() const { return object_.assigned(); }
    void reset() { object_.reset(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    Ref<GameObject> object_;
};

}  // namespace quill
