/*
 * Finds the component that draws a prop, trying the object itself before its children, and a
 * MeshRenderer before a ModelRenderer in both places.
 */
#include "game/world/prop_parts.h"

#include "engine/core/game_object.h"
#include "engine/render/renderers.h"

namespace quill {

RenderComponent* PropMesh(GameObject& prop) {
    if (auto* mesh = prop.GetComponent<MeshRenderer>()) return mesh;
    if (auto* model = prop.GetComponent<ModelRenderer>()) return model;
    if (auto* mesh = prop.GetComponentInChildren<MeshRenderer>(true)) return mesh;
    return prop.GetComponentInChildren<ModelRenderer>(true);
}

}  // namespace quill
