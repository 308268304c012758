/*
 * Owns a tree of objects and drives their components through waking, enabling, starting, ticking
 * and destruction, along with delayed calls by name and coroutines. A component gets Awake and
 * OnEnable once its object is active in the hierarchy, then Start at the head of the next phase,
 * and after that joins the tick lists. Destroy only marks and queues; FlushDestroys runs the
 * closing hooks and frees the memory. Since hooks may change the scene during a pass, entries are
 * nulled or blanked in place and swept later, so FlushDestroys has to run outside the tick walks.
 */
#include "engine/core/Scene.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace {
// Slack in seconds for comparing clock sums held in doubles: a due time that rounding leaves a
// hair above the clock still counts as reached in this frame.
constexpr double kTimeEpsilon = 1e-9;
}

Scene::Scene(bool live) : m_live(live) {}

Scene::~Scene() {
    m_tearingDown = true;
    // Coroutine frames go before the objects, because destroying a frame runs the destructors of
    // its locals, which may still refer to components.
    for (auto& r : m_routines) {
        if (r->root) r->root.destroy();
    }
    m_routines.clear();
    // Roots newest first, so that later objects (which may refer to earlier ones) go first.
    while (!m_roots.empty())
        DeleteTree(m_roots.back());
    // Systems outlast the objects, so OnDestroy hooks run above while they still exist. The order
    // list holds plain pointers and is emptied first.
    m_systemOrder.clear();
    m_systems.clear();
    if (s_current == this) s_current = nullptr;
}

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
    if (parent && &parent->GetScene() != this) {
        Log::Write("Scene: parent of new object '" + name + "' belongs to another scene; made a root");
        parent = nullptr;
    }
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* o = owned.get();
    // Each object remembers its slot in m_objects, which lets DeleteTree remove it without a
    // search.
    o->m_sceneIndex = m_objects.size();
    m_objects.push_back(std::move(owned));
    Adopt(o, parent);
    return o;
}

// Links a new object under its parent or among the roots and works out its active flag before any
// hook runs, so AwakeTree sees the final state.
void Scene::Adopt(SceneObject* o, Transform* parent) {
    if (parent) {
        o->m_transform->m_parent = parent;
        parent->m_children.push_back(o->m_transform);
        o->m_activeInHierarchy = o->m_activeSelf && parent->GetSceneObject().m_activeInHierarchy;
        // A child made under a dying parent is dying too: it will be freed with the parent's tree.
        if (parent->GetSceneObject().m_destroyPending) o->m_destroyPending = true;
    } else {
        m_roots.push_back(o);
        o->m_activeInHierarchy = o->m_activeSelf;
    }
    if (o->m_activeInHierarchy && HooksLive()) AwakeTree(*o);
}

// Doesn't look for duplicates, while RemoveRoot erases just the first match, so an object must be
// added only once.
void Scene::AddRoot(SceneObject* o) {
    m_roots.push_back(o);
}

void Scene::RemoveRoot(SceneObject* o) {
    auto it = std::find(m_roots.begin(), m_roots.end(), o);
    if (it != m_roots.end()) m_roots.erase(it);
}

// Resolves a path one root at a time: "A/B/C" compares "A" with the root names and hands "B/C" to
// FindChild. Several roots may share a name, so a failed search below one goes on to the next.
SceneObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    // Without a slash the length is npos, and substr then yields the whole path.
    std::string_view head = path.substr(0, slash);
    for (SceneObject* r : m_roots) {
        if (r->Name() != head || r->IsDestroyed()) continue;
        if (slash == std::string_view::npos) return r;
        if (SceneObject* found = r->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The tick order is given at waking and kept from then on, so a component that is disabled and
// enabled again returns to its old place in the tick lists.
void Scene::RegisterComponent(Component& c) {
    c.m_awake = true;
    c.m_tickOrder = m_nextTickOrder++;
}

void Scene::StartTicking(Component& c) {
    if (c.m_ticking || &c == &c.GetSceneObject().GetTransform()) return;
    c.m_ticking = true;
    // A component that overrides no tick hook is marked as ticking but takes no list entry, so it
    // costs nothing per frame.
    if ((c.m_hooks & kHookAll) == 0 || c.m_tickJoinQueued) return;
    // Not straight onto the lists: one may be mid-walk, and the component ticks from the next phase.
    c.m_tickJoinQueued = true;
    m_tickJoins.push_back(&c);
}

// Leaves holes instead of erasing, so a walk in progress keeps its indices. A hole keeps its order
// value, which keeps the list sorted for the search in JoinTickLists. A slot of UINT32_MAX means
// the component isn't on that list.
void Scene::StopTicking(Component& c) {
    if (!c.m_ticking) return;
    c.m_ticking = false;
    for (size_t h = 0; h < kTickHookCount; ++h) {
        uint32_t& slot = c.m_tickSlot[h];
        if (slot == UINT32_MAX) continue;
        m_tickLists[h][slot].component = nullptr;
        slot = UINT32_MAX;
        m_tickListsHaveHoles = true;
    }
    // A queued join is a plain pointer, so it must be withdrawn here or JoinTickLists could touch
    // a freed component.
    if (c.m_tickJoinQueued) {
        c.m_tickJoinQueued = false;
        std::erase(m_tickJoins, &c);
    }
}

// Merges waiting components into the lists by tick order. It may move entries, so it runs only at
// the head of a phase, before the walk begins.
void Scene::JoinTickLists() {
    for (Component* c : m_tickJoins) {
        c->m_tickJoinQueued = false;
        for (size_t h = 0; h < kTickHookCount; ++h) {
            if (!(c->m_hooks & (1u << h)) || c->m_tickSlot[h] != UINT32_MAX) continue;
            auto& list = m_tickLists[h];
            // The usual case is a newly woken component, whose order is above all others. If the
            // last entry is the component's own old hole, the orders are equal and the insertion
            // below puts it just behind.
            if (list.empty() || list.back().order < c->m_tickOrder) {
                c->m_tickSlot[h] = static_cast<uint32_t>(list.size());
                list.push_back({c, c->m_tickOrder});
                continue;
            }
            // Enabled again after later ones woke: back to its place among them.
            auto at = std::upper_bound(list.begin(), list.end(), c->m_tickOrder,
                                       [](uint64_t order, const TickEntry& e) { return order < e.order; });
            size_t from = static_cast<size_t>(at - list.begin());
            list.insert(at, {c, c->m_tickOrder});
            // The insertion moved everything from here on by one, so the stored slots are
            // rewritten, the new one included. With orders 1, 2, 5 and a joining 3, the 3 gets
            // slot 2 and the 5 moves to slot 3.
            for (size_t i = from; i < list.size(); ++i) {
                if (list[i].component) list[i].component->m_tickSlot[h] = static_cast<uint32_t>(i);
            }
        }
    }
    m_tickJoins.clear();
}

// Closes the holes in place, keeping the order. The write index never passes the read index, so no
// unread entry is overwritten: A, hole, B becomes A, B, and B's slot changes from 2 to 1.
void Scene::CompactTickLists() {
    if (!m_tickListsHaveHoles) return;
    for (size_t h = 0; h < kTickHookCount; ++h) {
        auto& list = m_tickLists[h];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (Component* c = list[r].component) {
                c->m_tickSlot[h] = static_cast<uint32_t>(w);
                list[w++] = list[r];
            }
        }
        list.resize(w);
    }
    m_tickListsHaveHoles = false;
}

void Scene::ComponentAdded(Component& c) {
    SceneObject& o = c.GetSceneObject();
    // On an inactive object nothing happens yet; AwakeTree or ApplyActive wakes the component when
    // the object becomes active.
    if (!HooksLive() || !o.m_activeInHierarchy || c.m_destroyPending) return;
    RegisterComponent(c);
    c.Awake();
    // Everything is tested again because Awake may have disabled or destroyed the component,
    // deactivated its object, or toggled the component so that OnEnable has already run.
    if (c.m_enabled && !c.m_enabledReported && o.m_activeInHierarchy && !c.m_destroyPending) Enable(c);
}

// m_enabledReported records that OnEnable was reported, so that each OnDisable has its partner. A
// component not yet started waits for RunPendingStarts before it ticks; it may be queued twice if
// toggled, and m_started filters out the second entry.
void Scene::Enable(Component& c) {
    c.m_enabledReported = true;
    if (c.m_started)
        StartTicking(c);
    else
        m_pendingStart.emplace_back(&c);
    c.OnEnable();
}

void Scene::Disable(Component& c) {
    // The flag is cleared before the hook, so enabling the component again inside OnDisable is
    // seen as a real change.
    c.m_enabledReported = false;
    StopTicking(c);
    c.OnDisable();
}

namespace {
/// Snapshots of an object's components and children while its hooks run, which may change
/// them: one stack per thread, each call's share above the caller's, so that waking or hiding
/// a large tree allocates nothing per object.
struct Snapshots {
    std::vector<Component*> components;
    std::vector<Transform*> children;
};
thread_local Snapshots t_snapshots;

/// Pushes the object's components; returns where they begin.
size_t SnapshotComponents(const std::vector<std::unique_ptr<Component>>& components) {
    // The caller must shrink the stack back to this base when done. Entries are reached by index,
    // since nested calls may grow the vector and move its storage.
    const size_t base = t_snapshots.components.size();
    for (const auto& c : components)
        t_snapshots.components.push_back(c.get());
    return base;
}

size_t SnapshotChildren(const Transform& t) {
    const size_t base = t_snapshots.children.size();
    t_snapshots.children.insert(t_snapshots.children.end(), t.Children().begin(), t.Children().end());
    return base;
}
} // namespace

// Wakes an object's own components first, then its active children, so a parent's Awake and
// OnEnable come before those of its children. Components already awake or reported are not told
// twice.
void Scene::AwakeTree(SceneObject& o) {
    // Hooks may change the tree; work on snapshots and re-check state at each step.
    auto& comps = t_snapshots.components;
    const size_t compBase = SnapshotComponents(o.m_components);
    const size_t compEnd = comps.size();
    for (size_t i = compBase; i < compEnd; ++i) {
        Component* c = comps[i];
        if (!o.m_activeInHierarchy || c->m_destroyPending) break;
        if (!c->m_awake) {
            RegisterComponent(*c);
            c->Awake();
        }
        if (c->m_enabled && !c->m_enabledReported && o.m_activeInHierarchy && !c->m_destroyPending)
            Enable(*c);
    }
    comps.resize(compBase);
    auto& children = t_snapshots.children;
    const size_t childBase = SnapshotChildren(*o.m_transform);
    const size_t childEnd = children.size();
    for (size_t i = childBase; i < childEnd; ++i) {
        Transform* t = children[i];
        SceneObject& child = t->GetSceneObject();
        // An earlier hook may have deactivated this child or moved it to another parent, in which
        // case it's no longer this call's to wake.
        if (child.m_activeInHierarchy && t->Parent() == o.m_transform) AwakeTree(child);
    }
    children.resize(childBase);
}

void Scene::Activate(SceneObject& root) {
    if (HooksLive() && root.m_activeInHierarchy) AwakeTree(root);
}

// Sets the flag first, then runs the hooks, then spreads the change downwards. While hooks are
// held back, the flags still spread but no component is told.
void Scene::ApplyActive(SceneObject& o, bool active) {
    o.m_activeInHierarchy = active;
    if (HooksLive()) {
        if (active) {
            auto& comps = t_snapshots.components;
            const size_t compBase = SnapshotComponents(o.m_components);
            const size_t compEnd = comps.size();
            for (size_t i = compBase; i < compEnd; ++i) {
                Component* c = comps[i];
                // A hook has deactivated the object again; the nested call has already disabled
                // what was enabled, so the rest must stay asleep.
                if (!o.m_activeInHierarchy) break;
                if (c->m_destroyPending) continue;
                if (!c->m_awake) {
                    RegisterComponent(*c);
                    c->Awake();
                }
                if (c->m_enabled && !c->m_enabledReported && o.m_activeInHierarchy) Enable(*c);
            }
            comps.resize(compBase);
        } else {
            for (auto& c : o.m_components) {
                // Deactivating an object ends the routines of all its components, enabled or not.
                // Disabling a single component through ComponentEnabledChanged leaves its routines
                // running.
                StopRoutines(*c);
                if (c->m_enabledReported) Disable(*c);
            }
        }
    }
    auto& children = t_snapshots.children;
    const size_t childBase = SnapshotChildren(*o.m_transform);
    const size_t childEnd = children.size();
    for (size_t i = childBase; i < childEnd; ++i) {
        Transform* t = children[i];
        SceneObject& child = t->GetSceneObject();
        if (t->Parent() != o.m_transform) continue;
        // Reads the object's current flag rather than the argument, since a hook may have changed
        // it. A child switched off by its own flag is false before and after, so its subtree is
        // skipped.
        bool childNow = child.m_activeSelf && o.m_activeInHierarchy;
        if (childNow != child.m_activeInHierarchy) ApplyActive(child, childNow);
    }
    children.resize(childBase);
}

void Scene::ComponentEnabledChanged(Component& c) {
    // A component that hasn't woken needs no report: its enabled flag is read when it wakes.
    if (!HooksLive() || !c.m_awake || c.m_destroyPending) return;
    if (c.m_enabled && !c.m_enabledReported && c.GetSceneObject().m_activeInHierarchy) {
        Enable(c);
    } else if (!c.m_enabled && c.m_enabledReported) {
        Disable(c);
    }
}

// Stops ticking across the whole tree at once, while OnDisable and OnDestroy wait until the tree
// is deleted.
void Scene::MarkDestroyed(SceneObject& o) {
    o.m_destroyPending = true;
    for (auto& c : o.m_components) {
        c->m_destroyPending = true;
        StopTicking(*c);
    }
    for (Transform* t : o.m_transform->Children())
        MarkDestroyed(t->GetSceneObject());
}

void Scene::Destroy(SceneObject* o) {
    // Descendants are marked along with their ancestor, so destroying one of them afterwards
    // queues nothing more.
    if (!o || o->m_destroyPending) return;
    MarkDestroyed(*o);
    m_destroyQueue.emplace_back(o);
}

void Scene::Destroy(Component* c) {
    if (!c || c->m_destroyPending) return;
    if (c == &c->GetSceneObject().GetTransform()) {
        Log::Write("Scene: a transform goes only with its object; destroy '" + c->GetSceneObject().Name() +
                   "' instead");
        return;
    }
    c->m_destroyPending = true;
    StopTicking(*c);
    m_componentDestroyQueue.emplace_back(c);
}

// Deletes within the call instead of at the next flush, so pointers into the tree are dead on
// return.
void Scene::DestroyImmediate(SceneObject* o) {
    if (o) DeleteTree(o);
}

void Scene::DeleteTree(SceneObject* root) {
    // Hooks first, for the whole tree, parents before children.
    std::vector<SceneObject*> order{root};
    // The list grows while it's being walked, which gives a breadth-first order: an object's
    // children are always behind it.
    for (size_t i = 0; i < order.size(); ++i) {
        for (Transform* t : order[i]->m_transform->Children())
            order.push_back(&t->GetSceneObject());
    }
    for (SceneObject* o : order) {
        o->m_destroyPending = true;
        for (auto& c : o->m_components) {
            c->m_destroyPending = true;
            StopTicking(*c);
            StopRoutines(*c);
            if (m_live && c->m_enabledReported) Disable(*c);
            // Only components that received Awake get OnDestroy, and the transform gets none.
            if (m_live && c->m_awake && c.get() != o->m_transform) c->OnDestroy();
        }
    }
    if (root->Parent()) {
        root->m_transform->Detach();
    } else {
        RemoveRoot(root);
    }
    // Backwards through the list, so children are freed before their parents.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        for (auto& c : o->m_components)
            StopTicking(*c); // in case a hook above enabled it again
        size_t idx = o->m_sceneIndex;
        std::unique_ptr<SceneObject> owned = std::move(m_objects[idx]);
        // The last object fills the gap and takes over its index: removing slot 2 of 6 moves the
        // object in slot 5 to slot 2. Order within m_objects therefore carries no meaning.
        if (idx + 1 != m_objects.size()) {
            m_objects[idx] = std::move(m_objects.back());
            m_objects[idx]->m_sceneIndex = idx;
        }
        m_objects.pop_back();
        // The children were freed earlier in this loop, so these pointers are dead and are dropped
        // before the destructor runs.
        owned->m_transform->m_children.clear();
        owned.reset();
    }
}

void Scene::FlushDestroys() {
    // OnDestroy may destroy more; keep going until nothing is queued.
    for (int round = 0; round < 64 && (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty());
         ++round) {
        // The queue is taken away first because hooks run by DeleteTree may add to it, which would
        // upset a walk over the same vector.
        auto objects = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& ref : objects) {
            if (SceneObject* o = ref.Get()) DeleteTree(o);
        }
        auto comps = std::move(m_componentDestroyQueue);
        m_componentDestroyQueue.clear();
        for (auto& ref : comps) {
            // Components come after objects, so one that went with its object resolves to null
            // here.
            Component* c = ref.Get();
            if (!c) continue;
            StopRoutines(*c);
            if (m_live && c->m_enabledReported) Disable(*c);
            if (m_live && c->m_awake) c->OnDestroy();
            StopTicking(*c);
            auto& list = c->GetSceneObject().m_components;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
    }
    CompactTickLists();
    std::erase_if(m_calls, [](const DelayedCall& c) { return c.method.empty() || !c.target; });
    CompactRoutines();
}

void Scene::RunPendingStarts() {
    // Start may enable further components; they land in the other buffer and are started in the
    // next round of the same call, up to 64 rounds.
    for (int round = 0; round < 64 && !m_pendingStart.empty(); ++round) {
        // Two buffers that keep their capacity: a level's start enables hundreds of components,
        // and growing a fresh list for them every time costs the frame its allocations.
        m_starting.swap(m_pendingStart);
        for (auto& ref : m_starting) {
            Component* c = ref.Get();
            // A component disabled before its Start drops out of the queue here, and Enable queues
            // it again later.
            if (!c || c->m_started || !c->IsActiveAndEnabled()) continue;
            // Set before the call, so a component that is disabled and enabled again inside its
            // own Start isn't queued for a second one.
            c->m_started = true;
            c->Start();
            if (c->IsActiveAndEnabled() && c->m_enabledReported) StartTicking(*c);
        }
        m_starting.clear();
    }
}

// The hook number is both the list index and the bit in m_hooks: 0 for FixedUpdate, 1 for Update,
// 2 for LateUpdate. A component that starts ticking during Update is joined at the next phase, so
// its first call can be LateUpdate in the same frame.
template <class Fn> void Scene::ForEachTicking(size_t hook, Fn&& fn) {
    JoinTickLists();
    // Entries only go null during the walk; components that start ticking wait in the joins.
    const auto& list = m_tickLists[hook];
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].component;
        // While a build holds hooks back, a component disabled (or an object deactivated) stays
        // on its lists: skip it here.
        if (c && c->m_enabled && c->m_object->m_activeInHierarchy) fn(*c);
    }
}

void Scene::FixedTick() {
    RunPendingStarts();
    ForEachTicking(0, [](Component& c) { c.FixedUpdate(); });
    for (size_t i = 0; i < m_systemOrder.size(); ++i)
        m_systemOrder[i]->AfterFixedTick();
}

void Scene::BeginDraw() {
    for (SceneSystem* s : m_systemOrder)
        s->BeginDraw();
}

void Scene::EndDraw() {
    // Reverse of BeginDraw, so the pairs nest: the system that began first ends last.
    for (size_t i = m_systemOrder.size(); i-- > 0;)
        m_systemOrder[i]->EndDraw();
}

void Scene::Tick() {
    RunPendingStarts();
    ForEachTicking(1, [](Component& c) { c.Update(); });
}

void Scene::LateTick() {
    RunPendingStarts();
    ForEachTicking(2, [](Component& c) { c.LateUpdate(); });
}

// Schedules a method by name. A negative interval means a single call, zero or more repeats it,
// and a negative delay counts as zero. The sequence number settles the order of calls due at the
// same time.
bool Scene::Invoke(Component& target, std::string_view method, float delay, float interval) {
    const TypeInfo* type = target.Type();
    const MethodInfo* m = type ? type->FindMethod(method) : nullptr;
    if (!m || m->arg != ArgKind::None) {
        Log::Write("Invoke: " + (type ? type->Name() : std::string("unregistered component")) +
                   " has no method '" + std::string(method) + "' without arguments");
        return false;
    }
    if (target.m_destroyPending) return false;
    double due = Time::TimeSinceStartPrecise() + std::max(0.0f, delay);
    m_calls.push_back({Ref<Component>(&target), std::string(method), due, interval, m_callSeq++});
    return true;
}

void Scene::CancelInvoke(const Component& target, std::string_view method) {
    // Blanks the name rather than erasing the entry, because RunInvokes may be holding indices
    // into this list. An empty method cancels every call on the target.
    for (auto& c : m_calls) {
        if (c.target.Id() == target.Id() && (method.empty() || c.method == method)) c.method.clear();
    }
}

void Scene::CancelInvokesIn(const SceneObject& root) {
    const Transform* top = &root.GetTransform();
    for (auto& c : m_calls) {
        const Component* target = c.target.Get();
        if (!target) continue;
        if (target->GetSceneObject().GetTransform().IsChildOf(top)) c.method.clear();
    }
}

bool Scene::IsInvoking(const Component& target, std::string_view method) const {
    for (auto& c : m_calls) {
        // The entry's own name is tested first: an empty one marks a cancelled call, which must
        // not match the empty argument that means any method.
        if (c.target.Id() == target.Id() && !c.method.empty() && (method.empty() || c.method == method))
            return true;
    }
    return false;
}

// Gathers the indices of due calls, sorts them by due time and then by sequence, and runs them.
// Called methods may append to m_calls and move its storage, so entries are reached by index and
// never held by reference across a call.
void Scene::RunInvokes() {
    double now = Time::TimeSinceStartPrecise() + kTimeEpsilon;
    uint64_t seqLimit = m_callSeq;         // calls made while running wait for the next frame
    std::vector<size_t>& due = m_dueCalls; // kept between frames: no allocation per frame
    due.clear();
    for (size_t i = 0; i < m_calls.size(); ++i) {
        const DelayedCall& c = m_calls[i];
        if (!c.method.empty() && c.seq < seqLimit && c.due <= now) due.push_back(i);
    }
    std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
        const DelayedCall& x = m_calls[a];
        const DelayedCall& y = m_calls[b];
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    for (size_t i : due) {
        if (m_calls[i].method.empty()) continue; // cancelled by an earlier call
        Component* target = m_calls[i].target.Get();
        if (!target || target->m_destroyPending) {
            m_calls[i].method.clear();
            continue;
        }
        // Copied because the entry may be blanked below or moved by the call itself.
        std::string method = m_calls[i].method;
        if (m_calls[i].interval >= 0) {
            // Counts from the old due time, so repeats don't drift. With due 1.0, interval 0.5 and
            // the clock at 3.0, the call runs once and is due at 1.5, so it catches up by one run
            // per pass. Rescheduling comes before the call so that a method can cancel its own
            // repeat.
            m_calls[i].due += m_calls[i].interval;
        } else {
            m_calls[i].method.clear();
        }
        target->Type()->Call(*target, method);
    }
    std::erase_if(m_calls, [](const DelayedCall& c) { return c.method.empty(); });
}

// Runs the routine up to its first wait before returning, so it may already be finished when the
// caller gets the id. A refused routine returns 0, and its frame is freed with the argument.
RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    if (!routine.IsValid()) return 0;
    if (owner.m_destroyPending || !owner.m_awake || !owner.GetSceneObject().m_activeInHierarchy) {
        Log::Write("StartCoroutine: '" + owner.GetSceneObject().Name() + "' is inactive or being destroyed");
        return 0;
    }
    auto entry = std::make_unique<RunningRoutine>();
    entry->id = m_nextRoutineId++;
    entry->owner = Ref<Component>(&owner);
    entry->root = routine.Release();
    // The entry lives on the heap, so this pointer and the reference below stay valid when a
    // nested start grows m_routines.
    entry->root.promise().state = &entry->state;
    entry->state.leaf = entry->root;
    RunningRoutine& r = *entry;
    m_routines.push_back(std::move(entry));
    RoutineId id = r.id;
    ResumeRoutine(r);
    return id;
}

void Scene::ResumeRoutine(RunningRoutine& r) {
    r.running = true;
    r.state.wait = RoutineWait::None;
    // Resumes the innermost waiting coroutine. When an awaited routine ends, control passes
    // straight to its parent within this same call, until something waits again or the root
    // finishes.
    r.state.leaf.resume();
    r.running = false;
    if (r.stopped || r.state.done) StopRoutineEntry(r);
}

void Scene::StopRoutineEntry(RunningRoutine& r) {
    r.stopped = true;
    // Destroying a coroutine that isn't suspended is undefined behaviour, so one that stops itself
    // is only marked, and ResumeRoutine finishes the job.
    if (r.running) return; // destroyed once its resume returns
    if (r.root) {
        r.root.destroy();
        r.root = {};
    }
}

void Scene::StopRoutine(RoutineId id) {
    for (auto& r : m_routines) {
        if (r->id == id) StopRoutineEntry(*r);
    }
}

void Scene::StopRoutines(const Component& owner) {
    for (auto& r : m_routines) {
        if (!r->stopped && r->owner.Id() == owner.Id()) StopRoutineEntry(*r);
    }
}

void Scene::CompactRoutines() {
    // An entry still running is kept even when stopped, because ResumeRoutine writes to it after
    // the coroutine returns.
    std::erase_if(m_routines, [](const auto& r) { return r->stopped && !r->running && !r->root; });
}

void Scene::RunRoutines() {
    // Routines started during the pass have already run their first stretch, so they're left for
    // the next one.
    size_t n = m_routines.size();
    uint64_t frame = Time::FrameCount();
    for (size_t i = 0; i < n; ++i) {
        RunningRoutine& r = *m_routines[i];
        if (r.stopped) continue;
        Component* owner = r.owner.Get();
        if (!owner || owner->m_destroyPending || !owner->GetSceneObject().m_activeInHierarchy) {
            StopRoutineEntry(r);
            continue;
        }
        // Allows at most one timed wait to end per frame: WaitForSeconds(0) parked in frame 10
        // resumes in frame 11 at the earliest.
        if (r.state.suspendedFrame >= frame) continue;
        bool ready = false;
        switch (r.state.wait) {
        case RoutineWait::NextFrame:
            ready = true;
            break;
        case RoutineWait::Seconds:
            ready = Time::TimeSinceStartPrecise() + kTimeEpsilon >= r.state.wakeAt;
            break;
        case RoutineWait::RealSeconds:
            ready = Time::RealtimeSinceStartup() + kTimeEpsilon >= r.state.wakeAt;
            break;
        case RoutineWait::None:
            ready = true;
            break;
        }
        if (ready) ResumeRoutine(*m_routines[i]);
    }
    CompactRoutines();
}
