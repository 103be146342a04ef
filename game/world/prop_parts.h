// The parts of a prop that breaking or blowing up hides: what draws it.
#pragma once

namespace quill {

class GameObject;
class RenderComponent;

// The mesh or model that draws the prop: its own, else the first one below it.
RenderComponent* PropMesh(GameObject& prop);

}  // namespace quill
