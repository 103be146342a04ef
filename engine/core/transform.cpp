// Transform poses and the parent/child tree.
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace quill {
namespace {
// Stores each transform's pose relative to its parent and works out world values by walking the
// parent links on demand, so no cached world pose can go stale. World setters convert into the
// parent's space first. Changes to pose or parent end in Touch, which stamps the subtree with a
// new revision and tells its observers. The links run both ways, parent to children and transform
// to observers, so each change must update both sides.
uint64_t g_revision = 1;
}

TransformObserver::~TransformObserver() {
    if (observed_) observed_->RemoveObserver(*this);
}

// Unhooks every observer so that none keeps a pointer to this transform; next is read before the
// link is cleared.
Transform::~Transform() {
    for (TransformObserver* o = observers_; o;) {
        TransformObserver* next = o->nextObserver_;
        o->observed_ = nullptr;
        o->nextObserver_ = nullptr;
        o = next;
    }
}

void Transform::AddObserver(TransformObserver& observer) {
    if (observer.observed_ == this) return;
    // An observer has a single nextObserver_ link, so it can be in only one transform's list and
    // must leave the old one first.
    if (observer.observed_) observer.observed_->RemoveObserver(observer);
    observer.observed_ = this;
    observer.nextObserver_ = observers_;
    observers_ = &observer;
}

void Transform::RemoveObserver(TransformObserver& observer) {
    if (observer.observed_ != this) return;
    // Walks the links rather than the observers, so removing the first one needs no special case.
    for (TransformObserver** link = &observers_; *link; link = &(*link)->nextObserver_)
        if (*link == &observer) {
            *link = observer.nextObserver_;
            break;
        }
    observer.observed_ = nullptr;
    observer.nextObserver_ = nullptr;
}

void Transform::NotifyObservers(TransformObserver::Change change) const {
    for (TransformObserver* o = observers_; o;) {
        TransformObserver* next = o->nextObserver_;  // an observer may leave while told
        o->TransformChanged(change);
        o = next;
    }
}

void Transform::Touch(TransformObserver::Change change) {
    // The counter is shared by all transforms, and one call gives its whole subtree the same
    // number.
    const uint64_t r = ++g_revision;
    if (children_.empty()) {  // most writes: no tree to walk
        revision_ = r;
        NotifyObservers(change);
        return;
    }
    // Iterative, since a deep tree must not blow the stack. The stack is kept between calls
    // so that moving a parent every frame allocates nothing; an observer that moves another
    // tree walks it above this walk's entries.
    thread_local std::vector<Transform*> stack;
    const size_t base = stack.size();
    stack.push_back(this);
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        t->revision_ = r;
        t->NotifyObservers(change);
        for (Transform* c : t->children_) stack.push_back(c);
    }
}

void Transform::setLocalPosition(const Vector3& p) { localPosition_ = p; Touch(); }
void Transform::setLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); Touch(); }
void Transform::setLocalScale(const Vector3& s) { localScale_ = s; Touch(); }

Vector3 Transform::position() const {
    Vector3 p = localPosition_;
    // Each parent applies scale, then rotation, then translation. A local x of 1 under an
    // unrotated parent at x = 3 with scale 2 gives 3 + 2 * 1 = 5. The transform's own rotation and
    // scale don't move its origin.
    for (const Transform* t = parent_; t; t = t->parent_)
        p = t->localPosition_ + t->localRotation_ * (t->localScale_ * p);
    return p;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
    return s;
}

void Transform::setPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::setRotation(const Quaternion& q) {
    // Removes the parent's world rotation from the left: under a parent turned 90 degrees, a world
    // turn of 120 about the same axis is stored as 30. Normalizing keeps rounding errors from
    // building up.
    localRotation_ = glm::normalize(parent_ ? Inverse(parent_->rotation()) * q : q);
    Touch();
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = glm::normalize(parent_ ? Inverse(parent_->rotation()) * q : q);
    Touch();
}

Matrix4 Transform::localToWorldMatrix() const {
    // The rightmost factor acts first, so this is the same scale, rotate, translate order as in
    // TransformPoint.
    Matrix4 m = glm::translate(Matrix4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(Matrix4(1), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 r = p;
    for (const Transform* t = this; t; t = t->parent_) r = t->localPosition_ + t->localRotation_ * (t->localScale_ * r);
    return r;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 r = v;
    // A vector has no place, so the translation is left out, but scale still changes its length.
    for (const Transform* t = this; t; t = t->parent_) r = t->localRotation_ * (t->localScale_ * r);
    return r;
}

namespace {
// A transform and its parents, root last; the list is reused between calls.
const std::vector<const Transform*>& ChainOf(const Transform& from) {
    // The next call on the same thread overwrites the list, so a caller must finish with it before
    // anything calls ChainOf again.
    thread_local std::vector<const Transform*> chain;
    chain.clear();
    for (const Transform* t = &from; t; t = t->parent()) chain.push_back(t);
    return chain;
}

Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
    // An axis scaled to zero can't be undone; it gives 0 instead of an infinity or NaN that would
    // spread into stored poses.
    return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0};
}
}  // namespace

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    const std::vector<const Transform*>& chain = ChainOf(*this);
    Vector3 r = p;
    // Goes from the root down, undoing each step in reverse order: a world x of 5 under a parent
    // at 3 with scale 2 becomes (5 - 3) / 2 = 1.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform* t = *it;
        r = SafeDivide(Inverse(t->localRotation_) * (r - t->localPosition_), t->localScale_);
    }
    return r;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    const std::vector<const Transform*>& chain = ChainOf(*this);
    Vector3 r = v;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        r = SafeDivide(Inverse((*it)->localRotation_) * r, (*it)->localScale_);
    return r;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (SqrMagnitude(d) < 1e-12f) return;
    setRotation(LookRotation(d, worldUp));
}

void Transform::Rotate(const Vector3& eulers, Space space) {
    const Quaternion q = Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    if (space == Space::Self) setLocalRotation(localRotation_ * AngleAxis(degrees, axis));
    else setRotation(AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion q = AngleAxis(degrees, axis);
    // Turns the offset from the point as well as the rotation: at x = 3, half a turn about a
    // vertical axis through x = 1 leads to x = -1.
    setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::Translate(const Vector3& translation, Space space) {
    if (space == Space::Self) setPosition(position() + TransformDirection(translation));
    else setPosition(position() + translation);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // The world pose must be read before parent_ changes, as these walks follow the current
    // parents.
    const Vector3 p = position();
    const Quaternion q = rotation();
    const Vector3 s = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
        localRotation_ = glm::normalize(parent_ ? Inverse(parent_->rotation()) * q : q);
        // A world scale of 2 under a parent scaled by 4 is stored as 0.5. Without
        // worldPositionStays the local values are kept and the world pose may jump.
        localScale_ = parent_ ? SafeDivide(s, parent_->lossyScale()) : s;
    }
    Touch(TransformObserver::Change::Parent);
    owner_->OnParentChanged();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : t->children_)
            if (c->owner_->name == part) { next = c; break; }
        t = next;
        // "Gun/Muzzle" looks for a child Gun, then for Muzzle among Gun's children. A missing part
        // ends the loop with null, and an empty path returns this transform.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts the siblings without this one: moving A to 1 in A, B, C gives B, A, C. Too
    // large an index puts it last.
    sib.insert(sib.begin() + std::min(index, sib.size()), this);
}

size_t Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    return size_t(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

}  // namespace quill
