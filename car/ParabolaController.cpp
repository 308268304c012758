#include "car/ParabolaController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <algorithm>

REGISTER_TYPE(ParabolaController);

void ParabolaController::Reflect(TypeBuilder<ParabolaController>& t) {
    t.Field("Speed", &ParabolaController::Speed)
        .Field("ParabolaRoot", &ParabolaController::ParabolaRoot)
        .Field("Autostart", &ParabolaController::Autostart)
        .Method("FollowParabola", &ParabolaController::FollowParabola)
        .Method("StopFollow", &ParabolaController::StopFollow);
}

namespace {

// Sort key of one character. Level designers number their markers ("1", "2", "10"), and the
// path order is the order of a culture-aware string sort, which compares characters, not
// numbers: "1" < "10" < "2". The rule, so that any two names have one fixed order:
//  - spaces and punctuation come before digits, digits before letters, and bytes outside ASCII
//    (parts of UTF-8 letters) after letters, each group in code order;
//  - letters compare without case;
//  - a name that is the start of a longer one comes first;
//  - names equal but for case put lower case first, at the first letter that differs.
struct CharKey {
    int group;
    int value;
    friend auto operator<=>(const CharKey&, const CharKey&) = default;
};

CharKey KeyOf(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return {1, ch};
    if (ch >= 'a' && ch <= 'z') return {2, ch};
    if (ch >= 'A' && ch <= 'Z') return {2, ch - 'A' + 'a'};
    if (ch >= 0x80) return {3, ch};
    return {0, ch};
}

} // namespace

bool ParabolaController::NameLess(std::string_view left, std::string_view right) {
    size_t n = std::min(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
        CharKey l = KeyOf(static_cast<unsigned char>(left[i]));
        CharKey r = KeyOf(static_cast<unsigned char>(right[i]));
        if (l != r) return l < r;
    }
    if (left.size() != right.size()) return left.size() < right.size();
    for (size_t i = 0; i < n; ++i) {
        if (left[i] != right[i]) return left[i] > right[i]; // 'a' (97) before 'A' (65)
    }
    return false;
}

std::optional<ParabolaController::ParabolaFly>
ParabolaController::ParabolaFly::Create(const Transform& root) {
    std::vector<Transform*> found = root.GetSceneObject().GetComponentsInChildren<Transform>(false);
    std::erase(found, &root);
    std::stable_sort(found.begin(), found.end(), [](const Transform* l, const Transform* r) {
        return NameLess(l->GetSceneObject().Name(), r->GetSceneObject().Name());
    });
    if (found.size() % 2 == 0) {
        Log::Write("ParabolaRoot needs odd number of points");
        return std::nullopt;
    }
    ParabolaFly fly;
    fly.Points.assign(found.begin(), found.end());
    size_t arcs = (found.size() - 1) / 2;
    fly.parabolas.resize(arcs);
    fly.partDuration.assign(arcs, 0.0f);
    return fly;
}

void ParabolaController::ParabolaFly::RefreshTransforms(float speed) {
    if (!(speed > 0)) speed = 1;
    if (Points.empty()) return;
    completeDuration = 0;
    for (size_t i = 0; i < parabolas.size(); ++i) {
        Transform* a = Points[2 * i].Get();
        Transform* b = Points[2 * i + 1].Get();
        Transform* c = Points[2 * i + 2].Get();
        // A destroyed marker is broken level data: the arc keeps the shape it had.
        if (a && b && c) {
            if (!parabolas[i]) parabolas[i].emplace();
            parabolas[i]->Set(a->Position(), b->Position(), c->Position());
            partDuration[i] = parabolas[i]->Length / speed;
        }
        completeDuration += partDuration[i];
    }
}

void ParabolaController::ParabolaFly::GetParabolaIndexAtTime(float time, int& index) const {
    float timeInParabola;
    GetParabolaIndexAtTime(time, index, timeInParabola);
}

void ParabolaController::ParabolaFly::GetParabolaIndexAtTime(float time, int& index,
                                                             float& timeInParabola) const {
    timeInParabola = time;
    index = 0;
    const int last = static_cast<int>(partDuration.size()) - 1;
    while (index < last && timeInParabola > partDuration[index]) {
        timeInParabola -= partDuration[index];
        ++index;
    }
}

Vec3 ParabolaController::ParabolaFly::GetPositionAtTime(float time) const {
    if (parabolas.empty()) {
        // A single marker: the path is that point.
        Transform* only = Points.empty() ? nullptr : Points[0].Get();
        return only ? only->Position() : Vec3(0);
    }
    int index;
    float timeInParabola;
    GetParabolaIndexAtTime(time, index, timeInParabola);
    const auto& arc = parabolas[index];
    if (!arc) {
        // Not refreshed yet: stand on the arc's first marker.
        Transform* first = Points[2 * index].Get();
        return first ? first->Position() : Vec3(0);
    }
    float duration = partDuration[index];
    // A zero-length arc has no inside; 0/0 would poison the position.
    float u = duration > 0 ? Math::Clamp01(timeInParabola / duration) : (timeInParabola > 0 ? 1.0f : 0.0f);
    return arc->GetPositionAtLength(u * arc->Length);
}

void ParabolaController::RefreshTransforms(float speed) {
    if (parabolaFly) parabolaFly->RefreshTransforms(speed);
}

Vec3 ParabolaController::GetPositionAtTime(float time) const {
    return parabolaFly ? parabolaFly->GetPositionAtTime(time) : GetTransform().Position();
}

float ParabolaController::GetDuration() const {
    return parabolaFly ? parabolaFly->completeDuration : 0.0f;
}

const std::vector<Ref<Transform>>& ParabolaController::getPoints() const {
    static const std::vector<Ref<Transform>> kNone;
    return parabolaFly ? parabolaFly->Points : kNone;
}

void ParabolaController::FollowParabola() {
    if (parabolaFly) parabolaFly->RefreshTransforms(Speed);
    animationTime = 0;
    if (parabolaFly && !parabolaFly->Points.empty()) {
        if (Transform* first = parabolaFly->Points[0].Get()) GetTransform().SetPosition(first->Position());
    }
    Animation = true;
}

void ParabolaController::Start() {
    SceneObject* root = ParabolaRoot.Get();
    if (root) {
        parabolaFly = ParabolaFly::Create(root->GetTransform());
    } else {
        // No root is no markers, and zero is even.
        Log::Write("ParabolaRoot needs odd number of points");
    }
    if (Autostart) {
        RefreshTransforms(Speed);
        FollowParabola();
    }
}

void ParabolaController::Update() {
    nextParabola = false;
    if (!Animation || !parabolaFly) return;
    const float duration = parabolaFly->completeDuration;
    if (animationTime < duration) {
        int before, after;
        parabolaFly->GetParabolaIndexAtTime(animationTime, before);
        animationTime += Time::DeltaTime();
        parabolaFly->GetParabolaIndexAtTime(animationTime, after);
        GetTransform().SetPosition(parabolaFly->GetPositionAtTime(animationTime));
        nextParabola = before != after;
    } else {
        // A clock standing exactly on the duration ends too; otherwise it would never move again.
        Animation = false;
        animationTime = FLT_MAX;
    }
}
