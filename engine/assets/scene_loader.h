// Scene and template files (JSON) turned into objects: all or nothing, with errors that
// name the file, the object path and the field.
//
// A file holds { "settings": {...}, "objects": [ node, ... ] } (a template: one node).
// A node: name, tag, layer, active, static, persistent, transform {position, rotation
// (Euler degrees), scale}, components [{ "type": ..., "enabled": ..., fields }], children;
// or { "template": NAME, ... } for a copy of content/templates/NAME.json whose name,
// transform and flags the node may override, with "overrides": { "Child/Path": {
// "ComponentType": { fields } } } ("" is the copy's root) and extra components and children.
// References are paths from a top object of the same file ("Door_27/Handle"), or
// "template:NAME" for a template's master copy (to instantiate at run time).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/world.h"

namespace quill {

class SceneLoader {
public:
    // Reads contentDir/scenes/NAME.json into the world's scene (nothing is added on error).
    static bool LoadScene(World& world, const std::string& name, std::string& error);
    static bool LoadSceneFile(World& world, const std::string& path, std::string& error);
    // label names the source in errors.
    static bool LoadSceneText(World& world, const std::string& text, const std::string& label, std::string& error);

    // Builds the objects of a scene without bringing them into the world; Commit brings
    // them in (settings, then Awake/OnEnable), Discard drops them.
    struct Staged {
        std::vector<GameObject*> roots;
        std::vector<std::function<void()>> settings;
    };
    static bool Stage(World& world, const Json& doc, const std::string& label, Staged& out, std::string& error);
    static void Commit(World& world, Staged& staged);
    static void Discard(World& world, Staged& staged);

    // The master copy of a template, loaded once per world; null with error on failure.
    static GameObject* TemplatePrototype(World& world, const std::string& name, std::string& error);
    // A live copy of a template.
    static GameObject* InstantiateTemplate(World& world, const std::string& name, const Vector3& position,
                                           const Quaternion& rotation, std::string& error);

    // Reads and stages contentDir/scenes/NAME.json (see Stage).
    static bool StageScene(World& world, const std::string& name, Staged& out, std::string& error);
};

// Scene-wide settings under "settings": each engine system registers its key.
class SceneSettings {
public:
    // The handler checks the value and returns the action that applies it, or fails.
    using Handler = std::function<bool(World& world, const Json& value, LoadContext& ctx, std::function<void()>& apply)>;
    static void Register(const std::string& key, Handler handler);
    static const Handler* Find(const std::string& key);
};

}  // namespace quill
