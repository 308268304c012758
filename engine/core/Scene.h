#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

/// A service that lives with a scene and takes part in its frame (physics, rendering).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// After the components' physics ticks of one fixed step.
    virtual void AfterFixedTick() {}
    /// Around drawing a frame: a system may show objects at a pose of its own (interpolated
    /// bodies) as long as it puts every transform back, bit for bit, in EndDraw.
    virtual void BeginDraw() {}
    virtual void EndDraw() {}
};

/// Owns scene objects and runs their components. A live scene ticks and calls hooks; a scene
/// that is not live holds templates: its objects are only read and copied.
class Scene {
public:
    explicit Scene(bool live = true);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool IsLive() const { return m_live; }
    /// The scene the frame loop runs; the target of Instantiate without a parent.
    static Scene* Current() { return s_current; }
    static void SetCurrent(Scene* scene) { s_current = scene; }

    /// A new active object; its creation hooks run at once when it is active in a live scene.
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// Takes effect at the end of the frame; the object and its children stop ticking at once.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    /// Removes a tree at once (end-of-frame destruction is the normal way; loaders use this to
    /// undo a half-built tree).
    void DestroyImmediate(SceneObject* object);
    /// While building (the loader and the cloner), creation and enable hooks are held back;
    /// Activate then runs them for a finished tree.
    void BeginBuild() { ++m_buildDepth; }
    void EndBuild() { --m_buildDepth; }
    void Activate(SceneObject& root);

    const std::vector<SceneObject*>& Roots() const { return m_roots; }
    size_t ObjectCount() const { return m_objects.size(); }
    /// A root by name, or a path of names from a root.
    SceneObject* Find(std::string_view path) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (SceneObject* r : m_roots) {
            if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* r : m_roots) {
            auto part = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    template <class T> T& System() {
        auto it = m_systems.find(typeid(T));
        if (it != m_systems.end()) return static_cast<T&>(*it->second);
        auto* sys = new T(*this);
        m_systems.emplace(typeid(T), std::unique_ptr<SceneSystem>(sys));
        m_systemOrder.push_back(sys);
        return *sys;
    }
    template <class T> T* FindSystem() const {
        auto it = m_systems.find(typeid(T));
        return it == m_systems.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The frame's phases, in the order the frame loop calls them.
    void RunPendingStarts();
    void FixedTick();
    void Tick();
    void RunRoutines();
    void RunInvokes();
    void LateTick();
    /// Before and after drawing (windowed runs only): the systems' draw poses.
    void BeginDraw();
    void EndDraw();
    void FlushDestroys();

    // Delayed calls and routines; components use their own wrappers.
    bool Invoke(Component& target, std::string_view method, float delay, float interval);
    void CancelInvoke(const Component& target, std::string_view method);
    /// Drops the delayed calls of every component in the tree under `root` (and of its own).
    void CancelInvokesIn(const SceneObject& root);
    bool IsInvoking(const Component& target, std::string_view method) const;
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);

private:
    friend class SceneObject;
    friend class Component;

    struct DelayedCall {
        Ref<Component> target;
        std::string method; ///< empty once cancelled
        double due;
        float interval; ///< < 0 for a single call
        uint64_t seq;
    };
    struct RunningRoutine {
        RoutineId id;
        Ref<Component> owner;
        Routine::Handle root;
        RoutineState state;
        bool running = false; ///< inside resume: a stop only marks it
        bool stopped = false;
    };

    void Adopt(SceneObject* object, Transform* parent);
    void RegisterComponent(Component& c);
    void AwakeTree(SceneObject& o);
    void ApplyActive(SceneObject& o, bool active);
    void ComponentEnabledChanged(Component& c);
    void ComponentAdded(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void MarkDestroyed(SceneObject& o);
    void DeleteTree(SceneObject* o);
    void RemoveRoot(SceneObject* o);
    void AddRoot(SceneObject* o);
    void StopRoutineEntry(RunningRoutine& r);
    void ResumeRoutine(RunningRoutine& r);
    void CompactRoutines();
    bool HooksLive() const { return m_live && m_buildDepth == 0; }
    template <class Fn> void ForEachTicking(size_t hook, Fn&& fn);
    void StartTicking(Component& c);
    void StopTicking(Component& c);
    void JoinTickLists();
    void CompactTickLists();

    static inline Scene* s_current = nullptr;
    bool m_live;
    std::vector<std::unique_ptr<SceneObject>> m_objects;
    std::vector<SceneObject*> m_roots;
    struct TickEntry {
        Component* component; ///< null once it stopped ticking; the slot goes at the frame's end
        uint64_t order;
    };
    /// Per hook: the started, enabled components whose type defines it, in the order they woke.
    std::array<std::vector<TickEntry>, kTickHookCount> m_tickLists;
    std::vector<Component*> m_tickJoins; ///< join their lists at the start of the next phase
    uint64_t m_nextTickOrder = 0;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Ref<Component>> m_starting; ///< the round of starts running now
    std::vector<Ref<SceneObject>> m_destroyQueue;
    std::vector<Ref<Component>> m_componentDestroyQueue;
    std::vector<DelayedCall> m_calls;
    uint64_t m_callSeq = 0;
    std::vector<size_t> m_dueCalls;
    std::vector<std::unique_ptr<RunningRoutine>> m_routines;
    RoutineId m_nextRoutineId = 1;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> m_systems;
    std::vector<SceneSystem*> m_systemOrder;
    bool m_tearingDown = false;
    int m_buildDepth = 0;
    bool m_tickListsHaveHoles = false;
};
