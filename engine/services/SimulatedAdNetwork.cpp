/*
 * Turns advert requests into timed actions and their results into events, with no network behind
 * them. A request usually adds an action to m_timed. Update runs the actions that are due, and
 * these change the state and queue callbacks in m_deliveries, which Update then calls. Nothing
 * moves on unless Update is called each frame, and loads fail until InitializeSdk has taken
 * effect. The random draws share one generator, so their order is part of the behaviour. At most
 * one full-screen advert is open, held in m_open and told apart from earlier ones by its serial.
 */
#include "engine/services/SimulatedAdNetwork.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/services/AdOverlay.h"

#include <algorithm>

namespace {
// PickCreative scales its draw by the length of this list, so adding or removing a name changes
// what a given seed shows.
const char* const kCreatives[] = {"Turbo Drift Racing", "Puzzle Garden", "Sky Hop", "Pocket Farm",
                                  "Word Tower"};

const char* KindName(SimulatedAdNetwork::AdKind kind) {
    return kind == SimulatedAdNetwork::AdKind::Rewarded ? "rewarded video" : "interstitial";
}
} // namespace

SimulatedAdNetwork::SimulatedAdNetwork(AdNetworkSettings settings)
    : m_settings(settings), m_random(settings.seed) {}

// The input block and the covered area are held by Input, not by this object, so they would
// outlast it if they were not undone here.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    if (IsFullscreenAdOpen()) Input::SetGameInputBlocked(false);
    Input::SetCoveredArea(0, 0, 0, 0);
}

double SimulatedAdNetwork::Now() {
    return Time::RealtimeSinceStartup();
}

// The order number settles ties: two actions due at the same moment run in the order they were
// added.
void SimulatedAdNetwork::After(double seconds, std::function<void()> action) {
    m_timed.push_back({Now() + seconds, m_nextOrder++, std::move(action)});
}

// Callbacks are queued so that a handler never runs inside the call that caused it, while the
// state is half changed.
void SimulatedAdNetwork::Deliver(std::function<void()> callback) {
    m_deliveries.push_back(std::move(callback));
}

// Each call moves the shared sequence on by one draw. Adding, dropping or reordering calls changes
// every later result for the same seed.
double SimulatedAdNetwork::Roll() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
}

bool SimulatedAdNetwork::IsValidSdkKey(const std::string& key) {
    return key.size() == 86 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// Upper-case hex digits are refused, so an id must be written in lower case.
bool SimulatedAdNetwork::IsValidAdUnitId(const std::string& id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void SimulatedAdNetwork::SetSdkKey(const std::string& key) {
    m_sdkKey = key;
}

// Calls made while a start is under way, or after it, do nothing. A refused key leaves both flags
// false, so a new key can be set and the call made again.
void SimulatedAdNetwork::InitializeSdk() {
    if (m_initializing || m_initialized) return;
    if (!IsValidSdkKey(m_sdkKey)) {
        // The key itself is a secret of the build: only its length goes to the log.
        Log::Write("AdNetwork: the SDK key is not valid (" + std::to_string(m_sdkKey.size()) +
                   " characters; expected 86 letters, digits, '-' or '_'); adverts stay off");
        return;
    }
    m_initializing = true;
    // Loads can fill as soon as this action has run; the event follows in the same Update. Consent
    // is read when the event goes out, so a change made during the delay still counts.
    After(m_settings.initDelay, [this] {
        m_initialized = true;
        m_initializing = false;
        Deliver([this] {
            AdSdkConfiguration config{"ZZ", m_consent, "simulated"};
            Events().OnSdkInitializedEvent.Invoke(config);
        });
    });
}

int SimulatedAdNetwork::DrawLoadOutcome(const std::string& adUnitId, double& delay) {
    delay = m_settings.loadLatency;
    // Drawn every time, so one request's kind of answer does not shift the others'.
    double timeoutRoll = Roll();
    // These two errors also arrive after the usual latency, and they leave the no-fill count
    // alone.
    if (!m_initialized) return AdErrorCode::NotInitialized;
    if (!IsValidAdUnitId(adUnitId)) return AdErrorCode::InvalidAdUnitId;
    if (timeoutRoll < m_settings.timeoutRate) {
        delay = m_settings.loadTimeout;
        return AdErrorCode::Timeout;
    }
    // No-fills are spread evenly over the answered loads instead of drawn (at 0.9, the tenth,
    // twentieth, ...): a launch's first loads fill, so a new player's first crash can continue.
    m_noFillDue += 1.0 - m_settings.fillRate;
    // The small tolerance absorbs rounding: ten additions of 0.1 can end just under 1, which would
    // push the no-fill to the eleventh load.
    if (m_noFillDue < 1.0 - 1e-9) return 0;
    // Taking off 1 instead of resetting keeps the remainder. At a fill rate of 0.7 the sum reaches
    // 1.2 on the fourth load and leaves 0.2, so the next no-fills are the seventh and the tenth.
    m_noFillDue -= 1.0;
    return AdErrorCode::NoFill;
}

std::string SimulatedAdNetwork::PickCreative() {
    // A roll of 0.5 over five names gives 2.5, cut to index 2. The min below guards the end of the
    // array should a roll round up to 1.
    auto index = static_cast<size_t>(Roll() * static_cast<double>(std::size(kCreatives)));
    return kCreatives[std::min(index, std::size(kCreatives) - 1)];
}

// Creates the entry on first use. References into a std::map stay valid when other ids are added.
SimulatedAdNetwork::Unit& SimulatedAdNetwork::UnitOf(AdKind kind, const std::string& adUnitId) {
    return (kind == AdKind::Rewarded ? m_rewarded : m_interstitials)[adUnitId];
}

// Looks up with find, so asking about an unknown id does not create a unit.
bool SimulatedAdNetwork::IsInterstitialReady(const std::string& adUnitId) const {
    auto it = m_interstitials.find(adUnitId);
    return it != m_interstitials.end() && it->second.ready;
}

bool SimulatedAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = m_rewarded.find(adUnitId);
    return it != m_rewarded.end() && it->second.ready;
}

void SimulatedAdNetwork::Load(AdKind kind, const std::string& adUnitId) {
    Unit& unit = UnitOf(kind, adUnitId);
    // An advert already held is not replaced: the request is answered as a success without a new
    // draw.
    if (unit.ready) {
        FinishLoad(kind, adUnitId, 0);
        return;
    }
    ++unit.waiting;
    if (unit.loading) return; // answered together with the request already under way
    unit.loading = true;
    double delay = 0;
    int outcome = DrawLoadOutcome(adUnitId, delay);
    // The outcome was fixed when the request was made; settings changed during the wait do not
    // alter it.
    After(delay, [this, kind, adUnitId, outcome] {
        Unit& u = UnitOf(kind, adUnitId);
        u.loading = false;
        u.ready = outcome == 0;
        FinishLoad(kind, adUnitId, outcome);
    });
}

void SimulatedAdNetwork::FinishLoad(AdKind kind, const std::string& adUnitId, int outcome) {
    Unit& unit = UnitOf(kind, adUnitId);
    // One event per request: three loads during one wait share one outcome but give three events.
    // A unit that was already ready has nobody waiting, hence the minimum of 1.
    int answers = std::max(unit.waiting, 1);
    unit.waiting = 0;
    for (int i = 0; i < answers; ++i) {
        Deliver([this, kind, adUnitId, outcome] {
            Callbacks& e = Events();
            if (kind == AdKind::Rewarded) {
                if (outcome == 0)
                    e.OnRewardedAdLoadedEvent.Invoke(adUnitId);
                else
                    e.OnRewardedAdLoadFailedEvent.Invoke(adUnitId, outcome);
            } else {
                if (outcome == 0)
                    e.OnInterstitialLoadedEvent.Invoke(adUnitId);
                else
                    e.OnInterstitialLoadFailedEvent.Invoke(adUnitId, outcome);
            }
        });
    }
}

void SimulatedAdNetwork::FailDisplay(AdKind kind, const std::string& adUnitId, int code) {
    Deliver([this, kind, adUnitId, code] {
        if (kind == AdKind::Rewarded)
            Events().OnRewardedAdFailedToDisplayEvent.Invoke(adUnitId, code);
        else
            Events().OnInterstitialAdFailedToDisplayEvent.Invoke(adUnitId, code);
    });
}

void SimulatedAdNetwork::Show(AdKind kind, const std::string& adUnitId) {
    // Checked first, so a show refused because another advert is open does not use up the loaded
    // one.
    if (IsFullscreenAdOpen()) return FailDisplay(kind, adUnitId, AdErrorCode::AlreadyShowing);
    Unit& unit = UnitOf(kind, adUnitId);
    if (!unit.ready) return FailDisplay(kind, adUnitId, AdErrorCode::NotReady);
    // Cleared before the display roll, so a failed display spends the advert too and a new load is
    // needed.
    unit.ready = false; // an advert is shown once
    if (Roll() < m_settings.displayFailureRate) {
        Log::Write(std::string("AdNetwork: the ") + KindName(kind) + " failed to display (simulated)");
        return FailDisplay(kind, adUnitId, AdErrorCode::DisplayFailed);
    }

    const double now = Now();
    m_open = OpenAd{};
    m_open.kind = kind;
    m_open.adUnitId = adUnitId;
    m_open.creative = PickCreative();
    m_open.openedAt = now;
    m_open.serial = m_nextSerial++;
    // The timers below cannot be cancelled. They carry the serial, and do nothing if the advert
    // they were meant for has closed.
    const uint64_t serial = m_open.serial;
    double viewerCloses = 0;
    if (kind == AdKind::Interstitial) {
        m_open.closableAt = now + m_settings.interstitialSeconds;
        m_open.endsAt = m_open.closableAt;
        viewerCloses = m_settings.interstitialSeconds + m_settings.viewerCloseDelay;
    } else {
        m_open.endsAt = now + m_settings.rewardedSeconds;
        // The close button never comes later than the end of the video, even when its delay is
        // longer.
        m_open.closableAt = now + std::min(m_settings.closeButtonDelay, m_settings.rewardedSeconds);
        After(m_settings.rewardedSeconds, [this, serial] { GrantReward(serial); });
        // With a 30 second video, a button delay of 5 and a viewer delay of 1, the viewer closes
        // after 31 seconds when watching to the end and after 6 otherwise.
        viewerCloses =
            (m_settings.watchToEnd ? m_settings.rewardedSeconds
                                   : std::min(m_settings.closeButtonDelay, m_settings.rewardedSeconds)) +
            m_settings.viewerCloseDelay;
    }
    After(viewerCloses, [this, serial] { Close(serial); });
    Input::SetGameInputBlocked(true);
    Deliver([this, kind, adUnitId] {
        if (kind == AdKind::Rewarded)
            Events().OnRewardedAdDisplayedEvent.Invoke(adUnitId);
        else
            Events().OnInterstitialDisplayedEvent.Invoke(adUnitId);
    });
}

// Reached from the timer and from Close; the flag lets the reward event go out once per advert.
void SimulatedAdNetwork::GrantReward(uint64_t serial) {
    if (m_open.serial != serial || m_open.rewardGranted) return;
    m_open.rewardGranted = true;
    const std::string adUnitId = m_open.adUnitId;
    Deliver([this, adUnitId] {
        Events().OnRewardedAdReceivedRewardEvent.Invoke(adUnitId, AdReward{"coins", 1});
    });
}

void SimulatedAdNetwork::Close(uint64_t serial) {
    // With no advert open the serial in m_open is 0, so a 0 passed in would match and has to be
    // refused.
    if (m_open.serial != serial || serial == 0) return;
    // Closing on the very frame the video ends still counts as watched through.
    if (m_open.kind == AdKind::Rewarded && Now() >= m_open.endsAt) GrantReward(serial);
    // Copied out because the reset below wipes m_open. The reset comes before the event, so a
    // handler of the hidden event can show another advert at once.
    const AdKind kind = m_open.kind;
    const std::string adUnitId = m_open.adUnitId;
    m_open = OpenAd{};
    Input::SetGameInputBlocked(false);
    Deliver([this, kind, adUnitId] {
        if (kind == AdKind::Rewarded)
            Events().OnRewardedAdHiddenEvent.Invoke(adUnitId);
        else
            Events().OnInterstitialHiddenEvent.Invoke(adUnitId);
    });
}

bool SimulatedAdNetwork::PressClose() {
    if (!IsFullscreenAdOpen() || Now() < m_open.closableAt) return false;
    Close(m_open.serial);
    return true;
}

void SimulatedAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    // A second create for the same id is ignored, even with another position; destroy the banner
    // first to move it.
    if (m_banners.count(adUnitId)) return;
    Banner& banner = m_banners[adUnitId];
    banner.position = position;
    banner.generation = m_nextGeneration++;
    LoadBanner(adUnitId, banner.generation);
}

void SimulatedAdNetwork::LoadBanner(const std::string& adUnitId, uint64_t generation) {
    double delay = 0;
    int outcome = DrawLoadOutcome(adUnitId, delay);
    // Drawn even when the load fails, so each banner load takes the same number of rolls.
    std::string creative = PickCreative();
    After(delay, [this, adUnitId, generation, outcome, creative] {
        auto it = m_banners.find(adUnitId);
        // A banner destroyed and created again under the same id has a new generation. The old
        // refresh chain ends here, which leaves one chain per banner.
        if (it == m_banners.end() || it->second.generation != generation) return; // destroyed meanwhile
        if (outcome == 0) {
            it->second.loaded = true;
            it->second.creative = creative;
            Deliver([this, adUnitId] { Events().OnBannerAdLoadedEvent.Invoke(adUnitId); });
        } else {
            // A banner that loaded before keeps its last advert on screen.
            Deliver(
                [this, adUnitId, outcome] { Events().OnBannerAdLoadFailedEvent.Invoke(adUnitId, outcome); });
        }
        // Failed loads are tried again on the same schedule. With a refresh of 0 or less the
        // banner loads once.
        if (m_settings.bannerRefresh > 0)
            After(m_settings.bannerRefresh,
                  [this, adUnitId, generation] { LoadBanner(adUnitId, generation); });
    });
}

// May come before the load is answered: the banner then appears once it has loaded. An unknown id
// is ignored.
void SimulatedAdNetwork::ShowBanner(const std::string& adUnitId) {
    auto it = m_banners.find(adUnitId);
    if (it != m_banners.end()) it->second.shown = true;
}

void SimulatedAdNetwork::HideBanner(const std::string& adUnitId) {
    auto it = m_banners.find(adUnitId);
    if (it != m_banners.end()) it->second.shown = false;
}

void SimulatedAdNetwork::DestroyBanner(const std::string& adUnitId) {
    m_banners.erase(adUnitId);
}

// With several banners showing, the first id in the map's sorted order wins. The pointer leads
// into m_banners and must not be kept past DestroyBanner; position is left untouched when the
// result is null.
const std::string* SimulatedAdNetwork::VisibleBanner(BannerPosition* position) const {
    for (const auto& [id, banner] : m_banners) {
        if (!banner.shown || !banner.loaded) continue;
        if (position) *position = banner.position;
        return &banner.creative;
    }
    return nullptr;
}

void SimulatedAdNetwork::Update() {
    const double now = Now();
    // A press on the close button closes the advert; nothing under it sees the press.
    if (IsFullscreenAdOpen() && Input::RawPointerDown() &&
        AdOverlay::CloseButton(Screen::Width(), Screen::Height()).Contains(Input::PointerPosition()))
        PressClose();

    m_dueNow.clear();
    auto notDue =
        std::stable_partition(m_timed.begin(), m_timed.end(), [now](const Timed& t) { return t.due > now; });
    // Due actions leave m_timed before any runs, because an action may call After and grow that
    // vector. Such a new action waits for the next Update, even with no delay.
    std::move(notDue, m_timed.end(), std::back_inserter(m_dueNow));
    m_timed.erase(notDue, m_timed.end());
    std::sort(m_dueNow.begin(), m_dueNow.end(), [](const Timed& a, const Timed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Timed& t : m_dueNow)
        t.action();
    m_dueNow.clear();

    m_delivering.clear();
    // The swap comes after the timed actions, so their events go out in this Update, while
    // whatever the callbacks queue lands in the emptied list for the next.
    m_delivering.swap(m_deliveries);
    for (auto& callback : m_delivering)
        callback();
    m_delivering.clear();

    // A banner on screen takes the taps on it, as a real one does: they are the advert's.
    BannerPosition position = BannerPosition::BottomCenter;
    AdOverlay::Rect banner;
    if (VisibleBanner(&position))
        banner = AdOverlay::BannerRect(Screen::Width(), Screen::Height(), Screen::Dpi(), position);
    // Worked out after the callbacks, so a banner they showed, hid or destroyed is already taken
    // into account.
    Input::SetCoveredArea(banner.x, banner.y, banner.w, banner.h);
}

void SimulatedAdNetwork::Draw(UIDrawList& out, int width, int height) const {
    BannerPosition position = BannerPosition::BottomCenter;
    if (const std::string* creative = VisibleBanner(&position))
        AdOverlay::DrawBanner(out, width, height, Screen::Dpi(), position, *creative);
    if (const OpenAd* ad = Open()) {
        AdOverlay::FullscreenView view;
        view.rewarded = ad->kind == AdKind::Rewarded;
        view.creative = ad->creative;
        const double now = Now();
        // A rewarded video counts down to its end, an interstitial to its close button.
        view.secondsLeft = std::max(0.0, (view.rewarded ? ad->endsAt : ad->closableAt) - now);
        view.closeShown = now >= ad->closableAt;
        view.rewardEarned = ad->rewardGranted || now >= ad->endsAt;
        // An advert of zero length counts as complete, which avoids dividing by zero; 7.5 seconds
        // into 30 gives 0.25.
        view.progress = ad->endsAt > ad->openedAt
                            ? std::clamp((now - ad->openedAt) / (ad->endsAt - ad->openedAt), 0.0, 1.0)
                            : 1.0;
        AdOverlay::DrawFullscreen(out, width, height, view);
    }
}
