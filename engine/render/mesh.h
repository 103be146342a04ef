// Mesh assets: the primitive shapes, the model file format (characters and weapons made
// of parts) and mesh bounds.
//
// A model file content/models/NAME.json:
//   { "parts": [ { "name": "Slide", "mesh": "primitive:box", "position": [0, 0.05, 0.1],
//                  "rotation": [0, 0, 0], "scale": [0.04, 0.04, 0.22],
//                  "material": { "color": "#303030", "texture": "metal" },
//                  "attach": "Hand/Grip" },
//                { "name": "Blade", "vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...],
//                  "uvs": [[u, v], ...], "normals": [[x, y, z], ...] } ] }
// A part is a mesh asset ("mesh": a primitive or another model) or its own triangle list
// (clockwise seen from the front), placed by position/rotation (Euler degrees)/scale in
// the model's space; "attach" names a child of the drawing object whose pose the part
// follows instead (for animated characters).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/mesh_data.h"
#include "engine/math/bounds.h"
#include "engine/render/material.h"

namespace quill {

// Sizes as in an editor: box 1 m, sphere 1 m across, capsule and cylinder 2 m tall and
// 1 m across (along Y), plane 10 x 10 m facing +Y, quad 1 x 1 m facing -Z.
const std::vector<std::string>& PrimitiveNames();
// "box", "sphere", ... (without the "primitive:" prefix); null when unknown.
std::shared_ptr<const MeshData> PrimitiveMesh(const std::string& kind);

Bounds MeshBounds(const MeshData& mesh);

struct ModelPart {
    std::string name;
    std::shared_ptr<const MeshData> mesh;
    Matrix4 local{1};    // the part's pose in the model (or in its attach point)
    Material material;
    std::string attach;  // child path of the drawing object; "" for the object itself
    Bounds meshBounds;   // of the mesh in its own space
};

struct ModelData {
    std::string name;
    std::vector<ModelPart> parts;
    Bounds bounds;  // in model space, parts with an attach point left out
};

// Reads a model document; label names it in errors.
bool ParseModel(const Json& doc, const std::string& label, const std::string& contentDir, ModelData& out,
                std::string& error);
// All parts in model space as one mesh (colliders, navigation, bounds).
MeshData MergeModel(const ModelData& model);

}  // namespace quill
