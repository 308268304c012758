/*
 * Shows the words a stage asks for and records them as seen once that stage is shot. Update has
 * two states, told apart by m_shown: when empty it looks for a waiting stage with an unseen hint,
 * otherwise it watches the stage in m_shownFor until the hint must go. Seen names live in Stats as
 * one comma-separated string, which IsSeen reads and MarkSeen extends.
 */
#include "ui/StageHint.h"

#include "engine/core/Log.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"

REGISTER_TYPE(StageHintText);
REGISTER_TYPE(StageHint);

void StageHintText::Reflect(TypeBuilder<StageHintText>& t) {
    t.Field("id", &StageHintText::id).Field("text", &StageHintText::text);
}

void StageHint::Reflect(TypeBuilder<StageHint>& t) {
    t.Field("m_panel", &StageHint::m_panel)
        .Field("m_text", &StageHint::m_text)
        .Field("m_hints", &StageHint::m_hints);
}

namespace {
/// Whether `id` is one of the comma-separated names in `list`.
bool Listed(std::string_view list, std::string_view id) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // Whole names are compared: in "a,bc" the name "b" is not found. For the last name `comma`
        // is npos, and substr then takes all that is left.
        if (list.substr(0, comma) == id) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}
} // namespace

bool StageHint::IsSeen(std::string_view id) {
    return Listed(Stats::Instance().hintsSeen(), id);
}

void StageHint::MarkSeen(std::string_view id) {
    // A comma would split the name in the list.
    if (id.empty() || id.find(',') != std::string_view::npos || IsSeen(id)) return;
    // Names are appended without spaces, since Listed does not trim: "a" and then "b" give "a,b".
    std::string seen = Stats::Instance().hintsSeen();
    if (!seen.empty()) seen += ',';
    seen += id;
    Stats::Instance().hintsSeen(seen);
}

void StageHint::Start() {
    if (m_panel) m_panel->SetActive(false);
}

const StageHintText* StageHint::Find(std::string_view id) const {
    for (const StageHintText& h : m_hints) {
        if (h.id == id) return &h;
    }
    return nullptr;
}

LevelPart* StageHint::Waiting() const {
    Game* game = Game::Instance();
    if (!game || game->m_gameOver) return nullptr;
    // The menu covers the play until the first press.
    UIProc* ui = UIProc::Instance();
    if (ui && ui->m_mainMenu && ui->m_mainMenu->IsVisible()) return nullptr;
    LevelController* level = game->m_levelController.Get();
    LevelPart* part = level ? level->CurrentPart() : nullptr;
    // A null result covers every reason not to show a hint, so Update needs no other test of the
    // game's state.
    if (!part || part->m_hint.empty() || !part->m_isPartActive) return nullptr;
    return part;
}

void StageHint::Hide() {
    m_shown.clear();
    m_shownFor = nullptr;
    if (m_panel) m_panel->SetActive(false);
}

void StageHint::Update() {
    if (!m_shown.empty()) {
        // MarkSeen must come before Hide, which clears the name it stores. When the menu opens or
        // the game ends before the shot, the hint only hides, and it can show again later.
        const LevelPart* part = m_shownFor.Get();
        // Shot: the lesson has served. A stage that went away unshot keeps it for next time.
        if (part && part->m_isReady && !part->m_isPartActive) MarkSeen(m_shown);
        if (!part || part != Waiting()) Hide();
        return;
    }
    LevelPart* part = Waiting();
    if (!part || IsSeen(part->m_hint)) return;
    const StageHintText* hint = Find(part->m_hint);
    if (!hint) {
        // Update comes here every frame while such a stage waits; remembering the name keeps the
        // log to one line until another missing name turns up.
        if (m_missing != part->m_hint)
            Log::Write("StageHint: no words for the hint \"" + part->m_hint + "\" of " +
                       part->GetSceneObject().Name());
        m_missing = part->m_hint;
        return;
    }
    if (m_text) m_text->SetText(hint->text);
    if (m_panel) m_panel->SetActive(true);
    // Find matched a hint name that is not empty, so m_shown is not empty from here on and the
    // next Update takes the watching branch.
    m_shown = hint->id;
    m_shownFor = part;
}
