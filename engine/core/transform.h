// Position, rotation and scale of a game object in its parent's space, and the hierarchy.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace quill {

class GameObject;
class Transform;

enum class Space { World, Self };

// Something that mirrors a transform (a collider, a body) and wants to hear when it changes,
// instead of checking every transform every frame.
class TransformObserver {
public:
    enum class Change : uint8_t {
        Pose,    // this transform or an ancestor was written
        Parent,  // this transform or an ancestor changed parent (the pose changes too)
        Layer,   // the object's layer changed
    };
    virtual void TransformChanged(Change change) = 0;
    Transform* observed() const { return observed_; }

protected:
    TransformObserver() = default;
    TransformObserver(const TransformObserver&) = delete;
    TransformObserver& operator=(const TransformObserver&) = delete;
    ~TransformObserver();

private:
    friend class Transform;
    Transform* observed_ = nullptr;
    TransformObserver* nextObserver_ = nullptr;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local pose, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void setLocalPosition(const Vector3& p);
    void setLocalRotation(const Quaternion& q);
    void setLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Euler(e)); }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    void setPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return EulerAngles(rotation()); }
    void setEulerAngles(const Vector3& e) { setRotation(Euler(e)); }

    Vector3 forward() const { return rotation() * vec3::forward; }
    Vector3 right() const { return rotation() * vec3::right; }
    Vector3 up() const { return rotation() * vec3::up; }
    void setForward(const Vector3& f) { setRotation(LookRotation(f)); }

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }   // rotation only
    Vector3 TransformVector(const Vector3& v) const;                              // rotation and scale
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const { return Inverse(rotation()) * d; }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void LookAt(const Vector3& target, const Vector3& worldUp = vec3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = vec3::up) { LookAt(target.position(), worldUp); }
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void Translate(const Vector3& translation, Space space = Space::Self);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays, else keeps the local pose.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // A descendant by a "Child/Grandchild" path of names; null when absent.
    Transform* Find(std::string_view path) const;
    Transform& root();
    bool IsChildOf(const Transform& other) const;  // true for itself as well
    void SetSiblingIndex(size_t index);
    size_t GetSiblingIndex() const;

    // Bumped on every write to this transform or an ancestor, so systems that mirror
    // the pose (bodies, renderers) can tell it moved.
    uint64_t revision() const { return revision_; }

    // An observer watches one transform at a time; adding it elsewhere moves it.
    void AddObserver(TransformObserver& observer);
    void RemoveObserver(TransformObserver& observer);
    // Tells this transform's observers (not its children's).
    void NotifyObservers(TransformObserver::Change change) const;

private:
    friend class GameObject;
    friend class World;
    void Touch(TransformObserver::Change change = TransformObserver::Change::Pose);
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    uint64_t revision_ = 1;
    TransformObserver* observers_ = nullptr;
};

}  // namespace quill
