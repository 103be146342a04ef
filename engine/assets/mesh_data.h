// Triangle meshes as plain data, shared by rendering (drawing), physics (mesh colliders)
// and navigation (baking). Loaded as Asset<MeshData> by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace quill {

struct MeshData {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;   // one per position, or empty
    std::vector<Vector2> uvs;       // one per position, or empty
    std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)
};

}  // namespace quill
