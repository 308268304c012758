#pragma once

#include "engine/services/AdNetwork.h"
#include "engine/services/AdNetworkSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

/// An ad network of our own that behaves like a mediation SDK: it initialises after a delay,
/// answers loads after a latency (or a timeout) with a fill rate, fails to display at a rate, and
/// plays interstitials and rewarded videos as a full-screen advert that a simulated viewer (or the
/// pointer, on the close button) closes. Waits run on the real-time clock, which headless and
/// frame-limited runs simulate, so a run with the same settings plays the same every time.
/// Callbacks raised by a call wait for the next `Update`; those raised by a callback, for the one
/// after.
class SimulatedAdNetwork : public AdNetwork {
public:
    enum class AdKind { Interstitial, Rewarded };
    /// The full-screen advert now open.
    struct OpenAd {
        AdKind kind = AdKind::Interstitial;
        std::string adUnitId;
        std::string creative;  ///< the advertised product
        double openedAt = 0;   ///< real seconds
        double closableAt = 0; ///< the close button shows from here on
        double endsAt = 0;     ///< a rewarded video is watched through here
        bool rewardGranted = false;
        uint64_t serial = 0;
    };

    explicit SimulatedAdNetwork(AdNetworkSettings settings = {});
    ~SimulatedAdNetwork() override;

    const AdNetworkSettings& Settings() const { return m_settings; }
    /// Applies to requests made from now on (the random numbers keep their sequence).
    void SetSettings(const AdNetworkSettings& settings) { m_settings = settings; }
    /// Null when no full-screen advert is open.
    const OpenAd* Open() const { return m_open.serial ? &m_open : nullptr; }
    /// Closes the open advert when its close button shows; false otherwise.
    bool PressClose();
    /// A created, shown and loaded banner; its creative, or null.
    const std::string* VisibleBanner(BannerPosition* position = nullptr) const;

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    bool IsInitialized() const override { return m_initialized; }
    void SetHasUserConsent(bool consent) override { m_consent = consent; }

    void LoadInterstitial(const std::string& adUnitId) override { Load(AdKind::Interstitial, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId) override { Show(AdKind::Interstitial, adUnitId); }

    void LoadRewardedAd(const std::string& adUnitId) override { Load(AdKind::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override { Show(AdKind::Rewarded, adUnitId); }

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    void DestroyBanner(const std::string& adUnitId) override;

    void Update() override;
    bool IsFullscreenAdOpen() const override { return Open() != nullptr; }
    void Draw(UIDrawList& out, int width, int height) const override;

    static bool IsValidSdkKey(const std::string& key);
    static bool IsValidAdUnitId(const std::string& adUnitId);

private:
    struct Unit {
        bool ready = false;
        bool loading = false;
        int waiting = 0; ///< loads asked for and not yet answered
    };
    struct Banner {
        BannerPosition position = BannerPosition::BottomCenter;
        bool shown = false;
        bool loaded = false;
        std::string creative;
        uint64_t generation = 0;
    };
    struct Timed {
        double due;
        uint64_t order;
        std::function<void()> action;
    };

    static double Now();
    void After(double seconds, std::function<void()> action);
    void Deliver(std::function<void()> callback);
    double Roll();
    /// The answer a new request gets: 0 for a fill, or an error code; and when it comes.
    int DrawLoadOutcome(const std::string& adUnitId, double& delay);
    std::string PickCreative();
    Unit& UnitOf(AdKind kind, const std::string& adUnitId);
    void Load(AdKind kind, const std::string& adUnitId);
    void FinishLoad(AdKind kind, const std::string& adUnitId, int outcome);
    void Show(AdKind kind, const std::string& adUnitId);
    void FailDisplay(AdKind kind, const std::string& adUnitId, int code);
    void GrantReward(uint64_t serial);
    void Close(uint64_t serial);
    void LoadBanner(const std::string& adUnitId, uint64_t generation);

    AdNetworkSettings m_settings;
    std::mt19937 m_random;
    double m_noFillDue = 0; ///< no-fills owed by the answered loads so far
    std::string m_sdkKey;
    bool m_initializing = false;
    bool m_initialized = false;
    bool m_consent = false;
    std::map<std::string, Unit> m_interstitials, m_rewarded;
    std::map<std::string, Banner> m_banners;
    OpenAd m_open;
    uint64_t m_nextSerial = 1;
    uint64_t m_nextOrder = 0;
    uint64_t m_nextGeneration = 1;
    std::vector<Timed> m_timed;
    std::vector<Timed> m_dueNow; ///< reused from frame to frame
    std::vector<std::function<void()>> m_deliveries;
    std::vector<std::function<void()>> m_delivering;
};
