/*
 * Asks for a star rating and decides when to ask again. CanShow checks the schedule, onClickRate
 * records a choice and enables the confirm button, and confirming or closing writes the next
 * allowed day to "rateus_next". CloseMe hides the window without touching that schedule.
 */
#include "ui/WndRateUS.h"

#include "engine/platform/Links.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Graphic.h"
#include "persistence/CoreConfig.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"

REGISTER_TYPE(WndRateUS);

void WndRateUS::Reflect(TypeBuilder<WndRateUS>& t) {
    t.Base<Window>()
        .Field("m_stars", &WndRateUS::m_stars)
        .Field("m_btnRateUs", &WndRateUS::m_btnRateUs)
        .Method("EnableStars", &WndRateUS::EnableStars)
        .Method("onClickRate", &WndRateUS::onClickRate)
        .Method("onClickRateUS", &WndRateUS::onClickRateUS)
        .Method("onClickClose", &WndRateUS::onClickClose)
        .Method("CloseMe", &WndRateUS::CloseMe);
}

void WndRateUS::Start() {
    EnableStars(0);
}

void WndRateUS::onShowWnd() {
    m_starsRate = 0;
    EnableStars(0);
    if (m_btnRateUs) m_btnRateUs->SetInteractable(false);
}

// force skips only the level condition, not the schedule. With a start level of 3 and a RateLevel
// of 5, the window may show from level 8.
bool WndRateUS::CanShow(bool force) {
    Stats& stats = Stats::Instance();
    if (Preferences::GetInt("rateus_next", 0) > stats.DaysFromStart()) return false;
    if (Preferences::HasKey("rateus_is_showed")) return false;
    if (force) return true;
    return stats.level() - m_startLevel >= RemoteValues::RateLevel();
}

void WndRateUS::Init() {
    m_startLevel = Stats::Instance().level();
}

// Lights the first num children and dims the rest: 3 lights children 0, 1 and 2.
void WndRateUS::EnableStars(int num) {
    if (!m_stars) return;
    int i = 0;
    for (Transform* child : m_stars->GetTransform().Children()) {
        if (Graphic* star = child->GetSceneObject().GetComponent<Graphic>())
            star->SetColor(Color(1, 1, 1, i < num ? 1.0f : kDimAlpha));
        ++i;
    }
}

void WndRateUS::onClickRate(int num) {
    m_starsRate = num;
    EnableStars(num);
    if (m_btnRateUs) m_btnRateUs->SetInteractable(true);
}

void WndRateUS::onClickRateUS() {
    Show(false);
    Preferences::SetInt("rateus_next", kNever);
    Preferences::Save();
    // Only five stars lead to the link; fewer are just reported, yet also end the schedule.
    if (m_starsRate == 5) Links::Open(CoreConfig::GetMyURL());
    Analytics::SendEvent("RATE_WND_RATE_US", "level", Stats::Instance().level(), "stars", m_starsRate);
    EventReporter::SendEvent("click_rate_us", "stars", m_starsRate);
}

void WndRateUS::onClickClose() {
    Analytics::SendEvent("RATE_WND_CLICK_CLOSE", "level", Stats::Instance().level());
    const int day = Stats::Instance().DaysFromStart();
    // Closing on day 2 allows the next request on day 3; closing on day 3 or later ends the
    // requests.
    Preferences::SetInt("rateus_next", day < 3 ? day + 1 : kNever);
    Preferences::Save();
    Show(false);
}

void WndRateUS::CloseMe() {
    Show(false);
}
