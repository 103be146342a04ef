// Reading scene and template files into staged object trees.
#include "engine/assets/scene_loader.h"

#include <map>

#include "engine/assets/content_file.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"

namespace quill {
namespace {

// Turns scene and template JSON into object trees that stay detached until the whole file has
// proved good. Stage runs NodeBuilder over the nodes, then binds references, then lets setting
// handlers check their values and hand back actions to run later. Its result must go to Commit,
// which applies the settings and attaches the roots, or to Discard. Templates pass through Stage
// too, as a scene of one object, and are cached per world as master copies, so building a node can
// re-enter Stage with a separate context.
std::map<std::string, SceneSettings::Handler>& Handlers() {
    // Built on the first call, so a handler can be registered even during static initialisation.
    // The map is shared by all worlds.
    static std::map<std::string, SceneSettings::Handler> handlers;
    return handlers;
}

// Per-world cache of template master copies.
class TemplateCache : public WorldSystem {
public:
    explicit TemplateCache(World&) {}
    // A Ref that has gone null does not count as cached; TemplatePrototype then reads the file
    // again.
    std::map<std::string, Ref<GameObject>> prototypes;
    std::vector<std::string> loading;  // to catch a template that contains itself
};

// A new node key must be added here as well as handled in NodeBuilder, or Build rejects the node.
const std::initializer_list<std::string_view> kNodeKeys = {
    "name", "tag", "layer", "active", "static", "persistent", "transform", "components", "children", "template", "overrides"};
// Fill handles "enabled" and Components handles "type", so LoadFields has to skip both instead of
// reporting unknown fields.
const char* const kComponentReserved[] = {"type", "enabled"};

// Builds the nodes of one Stage call. A failed Build may leave half-made objects behind; they hang
// under an entry of roots, which Stage discards.
class NodeBuilder {
public:
    NodeBuilder(World& w, LoadContext& c) : world(w), ctx(c) {}

    // Works from the outside in: create or copy the object, attach it, then flags, transform,
    // overrides, extra components and children. Null means ctx.error is set. parentPath is empty
    // for a top object.
    GameObject* Build(const Json& node, Transform* parent, const std::string& parentPath) {
        if (!node.is_object()) { ctx.Fail("an object entry must be a JSON object, got " + ShortValue(node)); return nullptr; }
        if (const std::string key = UnknownKey(node, kNodeKeys); !key.empty()) {
            // The node's name has not been read yet, so the error names the parent instead.
            ctx.objectPath = parentPath;
            ctx.component.clear();
            ctx.field = ShortText(key);
            ctx.Fail("unknown object key");
            return nullptr;
        }
        GameObject* o = nullptr;
        std::string name;
        if (node.contains("name")) {
            if (!node["name"].is_string()) { ctx.objectPath = parentPath; ctx.Fail("\"name\" must be a string"); return nullptr; }
            name = node["name"].get<std::string>();
        }
        if (node.contains("template")) {
            if (!node["template"].is_string()) { ctx.objectPath = parentPath; ctx.Fail("\"template\" must be a string"); return nullptr; }
            const std::string tname = node["template"].get<std::string>();
            std::string error;
            // This may stage the template's file with a LoadContext of its own, so the location
            // and pending references held in ctx are not disturbed.
            GameObject* proto = SceneLoader::TemplatePrototype(world, tname, error);
            // A nameless use of template "Door" under "Hall" is reported as "Hall/Door".
            ctx.objectPath = Join(parentPath, name.empty() ? tname : name);
            if (!proto) { ctx.Fail(error); return nullptr; }
            // The rest of Build changes this copy, never the master, which later uses of the
            // template share.
            world.CloneTree(*proto, nullptr, o);
            if (!name.empty()) o->name = name;
        } else {
            if (name.empty()) { ctx.objectPath = parentPath; ctx.Fail("every object needs a \"name\""); return nullptr; }
            o = world.CreateDetached(name);
        }
        // Attached before any later step can fail, so discarding the roots also reaches this
        // object.
        if (parent) o->transform().SetParent(parent, false);
        else roots.push_back(o);
        // Uses the object's actual name, since a copy without a "name" in its node keeps the one
        // it was cloned with.
        const std::string path = Join(parentPath, o->name);
        ctx.objectPath = path;
        ctx.component.clear();
        ctx.field.clear();

        if (!Flags(node, *o) || !TransformOf(node, *o)) return nullptr;
        // Overrides come before components and children, so they reach only what the template
        // brought and not what this node adds.
        if (node.contains("overrides") && !Overrides(node["overrides"], *o, path)) return nullptr;
        if (node.contains("components") && !Components(node["components"], *o, path)) return nullptr;
        if (node.contains("children")) {
            const Json& kids = node["children"];
            if (!kids.is_array()) { ctx.field = "children"; ctx.Fail("expected a list of objects"); return nullptr; }
            for (const Json& k : kids)
                if (!Build(k, &o->transform(), path)) return nullptr;
        }
        return o;
    }

    std::vector<GameObject*> roots;

private:
    static std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

    bool Flags(const Json& node, GameObject& o) {
        // An absent key succeeds without calling set, so a template copy keeps its own flag.
        auto flag = [&](const char* key, auto&& set) {
            if (!node.contains(key)) return true;
            ctx.field = key;
            bool v = false;
            if (!FieldCodec<bool>::Load(v, node[key], ctx)) return false;
            set(v);
            return true;
        };
        if (node.contains("tag")) {
            ctx.field = "tag";
            if (!FieldCodec<std::string>::Load(o.tag, node["tag"], ctx)) return false;
        }
        if (node.contains("layer")) {
            ctx.field = "layer";
            int layer = 0;
            if (!FieldCodec<int>::Load(layer, node["layer"], ctx)) return false;
            // Checked before setLayer: 31 is accepted, 32 and -1 are errors.
            if (layer < 0 || layer > 31) return ctx.Fail("a layer is 0..31, got " + std::to_string(layer));
            o.setLayer(layer);
        }
        if (!flag("active", [&](bool v) { o.SetActive(v); })) return false;
        if (!flag("static", [&](bool v) { o.isStatic = v; })) return false;
        if (!flag("persistent", [&](bool v) { o.setPersistent(v); })) return false;
        // Cleared so that a later error on this object does not name the last flag.
        ctx.field.clear();
        return true;
    }

    // Parts that are not given keep their values: a template copy with only "position" keeps its
    // rotation and scale.
    bool TransformOf(const Json& node, GameObject& o) {
        if (!node.contains("transform")) return true;
        const Json& t = node["transform"];
        ctx.field = "transform";
        if (!t.is_object()) return ctx.Fail("expected {position, rotation, scale}");
        // Unknown keys are refused here, which is why the chain below needs no final else.
        if (const std::string k = UnknownKey(t, {"position", "rotation", "scale"}); !k.empty()) {
            ctx.field = "transform." + ShortText(k);
            return ctx.Fail("unknown transform key");
        }
        for (auto it = t.begin(); it != t.end(); ++it) {
            ctx.field = "transform." + it.key();
            if (it.key() == "position") {
                Vector3 p;
                if (!FieldCodec<Vector3>::Load(p, it.value(), ctx)) return false;
                o.transform().setLocalPosition(p);
            } else if (it.key() == "rotation") {
                Quaternion q;
                if (!FieldCodec<Quaternion>::Load(q, it.value(), ctx)) return false;
                o.transform().setLocalRotation(q);
            } else if (it.key() == "scale") {
                Vector3 s;
                if (!FieldCodec<Vector3>::Load(s, it.value(), ctx)) return false;
                o.transform().setLocalScale(s);
            }
        }
        ctx.field.clear();
        return true;
    }

    bool Components(const Json& list, GameObject& o, const std::string& path) {
        if (!list.is_array()) { ctx.field = "components"; return ctx.Fail("expected a list of components"); }
        for (const Json& c : list) {
            // The previous component left its type and field in ctx, so the location is reset for
            // each entry.
            ctx.objectPath = path;
            ctx.component.clear();
            ctx.field.clear();
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return ctx.Fail("each component needs a \"type\" string, got " + ShortValue(c));
            const std::string typeName = c["type"].get<std::string>();
            ctx.component = typeName;
            const ComponentType* type = ComponentRegistry::Get().Find(typeName);
            if (!type) return ctx.Fail("unknown component type");
            // The component is added before its fields are read, and they load straight into it.
            // If that fails, it goes away with its root.
            Component* comp = world.AddComponent(o, *type);
            if (!Fill(*comp, c)) return false;
        }
        ctx.component.clear();
        return true;
    }

    // Shared by new components and overrides. Only keys present in c are written, so an override
    // leaves the component's other fields alone.
    bool Fill(Component& comp, const Json& c) {
        if (c.contains("enabled")) {
            ctx.field = "enabled";
            bool e = true;
            if (!FieldCodec<bool>::Load(e, c["enabled"], ctx)) return false;
            comp.setEnabled(e);
        }
        // LoadFields takes ctx.field as a prefix; without this, "speed" would be reported as
        // "enabled.speed".
        ctx.field.clear();
        return LoadFields(comp.type().fields, &comp, c, ctx, kComponentReserved);
    }

    bool Overrides(const Json& overrides, GameObject& o, const std::string& path) {
        ctx.field = "overrides";
        if (!overrides.is_object()) return ctx.Fail("expected { \"Child/Path\": { \"Component\": { fields } } }");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            // Keys are paths relative to the copy's root, and an empty key is the root itself.
            Transform* target = it.key().empty() ? &o.transform() : o.transform().Find(it.key());
            // Set before target is tested, so the error names the child that could not be found.
            ctx.objectPath = it.key().empty() ? path : path + "/" + it.key();
            ctx.component.clear();
            ctx.field.clear();
            if (!target) return ctx.Fail("the template has no such child");
            if (!it.value().is_object()) return ctx.Fail("expected { \"Component\": { fields } }");
            for (auto c = it.value().begin(); c != it.value().end(); ++c) {
                ctx.component = c.key();
                ctx.field.clear();
                Component* comp = nullptr;
                // Matches by type name and stops at the first, so a second component of the same
                // type on that object cannot be overridden.
                for (const auto& existing : target->gameObject().components())
                    if (existing->type().name == c.key()) { comp = existing.get(); break; }
                if (!comp) return ctx.Fail("the template's object has no such component");
                if (!c.value().is_object()) return ctx.Fail("expected { fields }");
                if (!Fill(*comp, c.value())) return false;
            }
        }
        // Back to the node itself, so that Build's later errors, such as a "children" value that
        // is no list, name the right object.
        ctx.objectPath = path;
        ctx.component.clear();
        ctx.field.clear();
        return true;
    }

    World& world;
    LoadContext& ctx;
};

// Runs once every node is built, so a reference may point at an object further down the file.
// Paths start at one of roots; while a template is being staged that is its single root, so its
// inner references begin with that root's name.
bool ResolveRefs(World& world, LoadContext& ctx, const std::vector<GameObject*>& roots) {
    for (LoadContext::PendingRef& ref : ctx.pendingRefs) {
        GameObject* target = nullptr;
        std::string why;
        // The prefix is 9 characters long, so "template:Door" asks for the template "Door".
        if (ref.path.rfind("template:", 0) == 0) {
            target = SceneLoader::TemplatePrototype(world, ref.path.substr(9), why);
        } else {
            // "Door_27/Handle" has its slash at 7, giving the top name "Door_27" and the child
            // path "Handle". Without a slash the whole text is the top name.
            const size_t slash = ref.path.find('/');
            const std::string top = ref.path.substr(0, slash);
            for (GameObject* r : roots) {
                // Top objects may share a name: if one lacks the child, the search goes on, and
                // the first that has it wins.
                if (r->name != top) continue;
                Transform* t = slash == std::string::npos ? &r->transform()
                                                          : r->transform().Find(std::string_view(ref.path).substr(slash + 1));
                if (t) { target = &t->gameObject(); break; }
            }
            if (!target) why = "points at nothing";
        }
        // bind can refuse a target that exists, and gives its reason in why.
        if (!target || !ref.bind(target, why)) {
            // Written directly, not through Fail, which would put the current location in front
            // instead of the one saved with the reference.
            if (ctx.error.empty()) ctx.error = ref.location + ": reference '" + ref.path + "' " + why;
            return false;
        }
    }
    ctx.pendingRefs.clear();
    return true;
}

}  // namespace

// All or nothing: on success out holds detached roots for the caller to Commit or Discard, on
// failure they are already dropped. A document without "objects" is valid and gives no roots.
bool SceneLoader::Stage(World& world, const Json& doc, const std::string& label, Staged& out, std::string& error) {
    LoadContext ctx;
    ctx.file = label;
    ctx.world = &world;
    ctx.contentDir = world.contentDir;
    NodeBuilder builder(world, ctx);
    bool ok = true;
    if (!doc.is_object()) {
        ok = ctx.Fail("a scene file is a JSON object with \"objects\"");
    } else {
        if (const std::string k = UnknownKey(doc, {"objects", "settings"}); !k.empty()) {
            ctx.field = ShortText(k);
            ok = ctx.Fail("unknown top-level key");
        }
        if (ok && doc.contains("objects")) {
            if (!doc["objects"].is_array()) ok = ctx.Fail("\"objects\" must be a list");
            else
                for (const Json& node : doc["objects"])
                    if (!builder.Build(node, nullptr, "")) { ok = false; break; }
        }
        if (ok) ok = ResolveRefs(world, ctx, builder.roots);
        if (ok && doc.contains("settings")) {
            const Json& settings = doc["settings"];
            // Otherwise an error in a setting would name the last object built.
            ctx.objectPath.clear();
            ctx.component.clear();
            if (!settings.is_object()) ok = ctx.Fail("\"settings\" must be an object");
            for (auto it = settings.begin(); ok && it != settings.end(); ++it) {
                ctx.field = "settings." + it.key();
                const SceneSettings::Handler* h = SceneSettings::Find(it.key());
                if (!h) { ok = ctx.Fail("unknown setting"); break; }
                std::function<void()> apply;
                // The handler gets the value for checking and returns its effect in apply, which
                // waits for Commit. A bad setting later in the list therefore stops the load
                // before any action has run.
                ok = (*h)(world, it.value(), ctx, apply);
                if (ok && apply) out.settings.push_back(std::move(apply));
            }
        }
    }
    if (!ok) {
        // The general message covers a step that returned false without recording an error.
        error = ctx.error.empty() ? "'" + label + "': cannot load" : ctx.error;
        for (GameObject* r : builder.roots) world.DiscardDetached(r);
        // Drops pointers to discarded objects along with any setting actions gathered so far.
        out = {};
        return false;
    }
    out.roots = builder.roots;
    return true;
}

// Settings are applied before the roots are attached, so objects start up with them in place, and
// the loaded notice goes out once every root is in.
void SceneLoader::Commit(World& world, Staged& staged) {
    world.MakeCurrent();
    for (auto& apply : staged.settings) apply();
    for (GameObject* r : staged.roots) world.AttachToScene(r);
    // Emptied so that a later Discard or Commit of the same Staged cannot handle these roots
    // twice.
    staged = {};
    world.NotifySceneLoaded();
}

// The collected setting actions are dropped without being run.
void SceneLoader::Discard(World& world, Staged& staged) {
    for (GameObject* r : staged.roots) world.DiscardDetached(r);
    staged = {};
}

bool SceneLoader::LoadSceneText(World& world, const std::string& text, const std::string& label, std::string& error) {
    Json doc;
    if (!ParseContentJson(text, label, doc, error)) return false;
    Staged staged;
    // No Discard is needed here, because a failed Stage has already cleaned up.
    if (!Stage(world, doc, label, staged, error)) return false;
    Commit(world, staged);
    return true;
}

bool SceneLoader::LoadSceneFile(World& world, const std::string& path, std::string& error) {
    std::string text;
    // The path also serves as the label, so errors name the file.
    return ReadContentFile(path, text, error) && LoadSceneText(world, text, path, error);
}

bool SceneLoader::StageScene(World& world, const std::string& name, Staged& out, std::string& error) {
    // The name is checked before it becomes part of a file path.
    if (!ValidAssetName(name)) {
        error = "'" + ShortText(name) + "' is not a scene name (letters, digits, '_', '-', '.' and spaces)";
        return false;
    }
    const std::string path = world.contentDir + "/scenes/" + name + ".json";
    Json doc;
    return ReadContentJson(path, doc, error, "scene file") && Stage(world, doc, path, out, error);
}

bool SceneLoader::LoadScene(World& world, const std::string& name, std::string& error) {
    Staged staged;
    if (!StageScene(world, name, staged, error)) return false;
    Commit(world, staged);
    return true;
}

// Returns the cached master if it still exists; otherwise reads the file, stages it as a
// one-object scene and caches the root. The result is shared, so callers copy it rather than
// change it.
GameObject* SceneLoader::TemplatePrototype(World& world, const std::string& name, std::string& error) {
    TemplateCache& cache = world.GetSystem<TemplateCache>();
    if (auto it = cache.prototypes.find(name); it != cache.prototypes.end())
        if (GameObject* o = it->second.get()) return o;
    if (!ValidAssetName(name)) {
        error = "'" + ShortText(name) + "' is not a template name";
        return nullptr;
    }
    // loading holds the chain of templates being staged now. If A uses B and B uses A, the list is
    // A, B when A is asked for again, and that request fails. A is not in the cache until its
    // staging ends, so the lookup above cannot hide the loop.
    for (const std::string& l : cache.loading)
        if (l == name) {
            error = "template '" + name + "' contains itself";
            return nullptr;
        }
    const std::string path = world.contentDir + "/templates/" + name + ".json";
    Json doc;
    if (!ReadContentJson(path, doc, error, "template file")) return nullptr;
    // Scene keys are refused here, as the node is about to be wrapped in an "objects" list of its
    // own.
    if (!doc.is_object() || doc.contains("objects") || doc.contains("settings")) {
        error = "'" + path + "': a template file is one object node";
        return nullptr;
    }
    cache.loading.push_back(name);
    Json wrapped = {{"objects", Json::array({doc})}};
    Staged staged;
    const bool ok = Stage(world, wrapped, path, staged, error);
    // Removed before ok is tested, so a failed template does not stay listed and look like a loop
    // on the next try.
    cache.loading.pop_back();
    if (!ok) return nullptr;
    // One node was wrapped and staging succeeded, so there is exactly one root. It is never
    // committed, which keeps the master out of the scene.
    GameObject* root = staged.roots.front();
    world.MarkPrototype(root);
    cache.prototypes[name] = root;
    return root;
}

GameObject* SceneLoader::InstantiateTemplate(World& world, const std::string& name, const Vector3& position,
                                             const Quaternion& rotation, std::string& error) {
    GameObject* proto = TemplatePrototype(world, name, error);
    return proto ? world.Instantiate(*proto, position, rotation) : nullptr;
}

// Registering a key again replaces its handler.
void SceneSettings::Register(const std::string& key, Handler handler) { Handlers()[key] = std::move(handler); }

// The pointer leads into the map and stays valid while other keys are added, since std::map does
// not move its entries.
const SceneSettings::Handler* SceneSettings::Find(const std::string& key) {
    auto it = Handlers().find(key);
    return it == Handlers().end() ? nullptr : &it->second;
}

}  // namespace quill
