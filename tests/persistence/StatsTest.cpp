/*
 * Exercises the saved progress: counters, coins, named values, timers, the day count and the
 * handling of remote answers. The fixture supplies a data folder and a clock, m_now, that a test
 * moves by hand. A new process is imitated by Stats::Reset followed by a fresh Stats::Instance,
 * which has to find again in Preferences whatever is meant to last. Where a test plants stored
 * text or empties the store, it must do so before that next Instance call, because the first start
 * day is settled then. The last test reads the build configuration alone.
 */
#include "game/GameSceneFixture.h"

#include "engine/services/Preferences.h"
#include "persistence/CoreConfig.h"
#include "persistence/GameClock.h"
#include "persistence/Stats.h"

namespace {

using ProgressStore = FreshPlayer;

TEST_F(ProgressStore, FreshInstallReadsEveryDefault) {
    Stats& s = Stats::Instance();
    struct Case {
        const char* name;
        int value, expect;
    };
    // The getters run while this table is filled, so it holds what a new store returned before
    // anything was set.
    const Case ints[] = {
        {"level", s.level(), 1},
        {"globalLevel", s.globalLevel(), 1},
        {"coins", s.coins(), 0},
        {"bestScores", s.bestScores(), 0},
        {"Skin", s.Skin(), 0},
        {"SkinToOpen", s.SkinToOpen(), 1},
        {"RewCarCounter", s.RewCarCounter(), 0},
        {"CarsUnlocked", s.CarsUnlocked(), 0},
        {"adCounter", s.adCounter(), 0},
        {"stage", s.stage(), 1},
        {"RewardedCount", s.RewardedCount(), 0},
        {"scores", s.scores(), 0},
        {"restarts", s.restarts(), 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(c.value, c.expect) << c.name;
    EXPECT_EQ(s.ShopMask(), "1");
    EXPECT_FALSE(s.muteSFX());
    EXPECT_FALSE(s.muteVibro());
    EXPECT_EQ(s.DaysFromStart(), 0);
    EXPECT_FALSE(s.IsRemoteSettingsUpdated());
    // No setter has been called, so the first start day was recorded by the store itself, from the
    // fixture's clock.
    EXPECT_EQ(Preferences::GetString("first_start_day", ""), "Tuesday, 10 March 2026");
}

TEST_F(ProgressStore, PropertiesWriteTheirKeysAtOnce) {
    Stats& s = Stats::Instance();
    s.level(4);
    s.globalLevel(12);
    s.coins(55);
    s.ShopMask("1101");
    s.muteSFX(true);
    s.muteVibro(true);
    s.scores(3);
    // A new process: the persisted values come back, the per-run ones do not.
    Preferences::Close();
    // The preferences are closed before the store is dropped and opened again before the next
    // Instance, so the values below have to come from the data folder and not from memory.
    Stats::Reset();
    Preferences::Open(m_data.Path());
    Stats& again = Stats::Instance();
    EXPECT_EQ(again.level(), 4);
    EXPECT_EQ(Preferences::GetInt("curr_level", 0), 4);
    EXPECT_EQ(Preferences::GetInt("global_level", 0), 12);
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 55);
    EXPECT_EQ(Preferences::GetString("shop_mask", ""), "1101");
    EXPECT_EQ(Preferences::GetInt("sfx_mute", 0), 1);
    EXPECT_EQ(Preferences::GetInt("vibro_mute", 0), 1);
    EXPECT_TRUE(again.muteSFX());
    // The score of 3 set above was for that run only and starts again from zero.
    EXPECT_EQ(again.scores(), 0);
}

TEST_F(ProgressStore, BestScoresKeepsTheLargest) {
    Stats& s = Stats::Instance();
    // The setter does not simply assign: 3 after 5 changes nothing, while 6 replaces it.
    s.bestScores(5);
    s.bestScores(3);
    EXPECT_EQ(s.bestScores(), 5);
    s.bestScores(6);
    EXPECT_EQ(s.bestScores(), 6);
}

TEST_F(ProgressStore, SpendCoinsOnlyWhatIsThere) {
    struct Case {
        int have, need;
        bool spent;
        int left;
    };
    // A price equal to the balance is paid in full, 10 of 10 leaving 0. One coin short, 9 of 10,
    // pays nothing and leaves the balance alone. A price of zero succeeds even with no coins.
    const Case cases[] = {{9, 10, false, 9}, {10, 10, true, 0}, {30, 12, true, 18}, {0, 0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.have) + " - " + std::to_string(c.need));
        Stats::Instance().coins(c.have);
        EXPECT_EQ(Stats::Instance().SpendCoins(c.need), c.spent);
        EXPECT_EQ(Stats::Instance().coins(), c.left);
    }
}

TEST_F(ProgressStore, CoinsStopAtZeroAndAtTheLargestIntInsteadOfWrapping) {
    Stats& s = Stats::Instance();
    // The sums go past both ends of the range: 10 - 1000 would be -990 and is held at 0, and
    // INT32_MAX - 5 + 30 would overflow and is held at INT32_MAX.
    const struct {
        int stored, added, expected;
    } cases[] = {
        {10, -1000, 0}, {INT32_MAX - 5, 30, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX}, {5, INT32_MIN, 0},
        {0, -1, 0},
    };
    for (const auto& c : cases) {
        s.coins(c.stored);
        s.AddCoins(c.added);
        EXPECT_EQ(s.coins(), c.expected) << c.stored << " + " << c.added;
    }
    s.coins(-3);
    EXPECT_EQ(s.coins(), 0) << "never stored below zero";
    s.coins(INT32_MAX);
    EXPECT_TRUE(s.SpendCoins(INT32_MAX));
    EXPECT_EQ(s.coins(), 0);
    s.coins(7);
    // Subtracting a negative price would add coins, and for INT32_MIN it would overflow as well.
    // The call succeeds, but the 7 coins must stay as they are.
    EXPECT_TRUE(s.SpendCoins(INT32_MIN)) << "nothing to pay";
    EXPECT_EQ(s.coins(), 7) << "a negative price pays nothing out";
}

TEST_F(ProgressStore, NamedCountersAndParams) {
    Stats& s = Stats::Instance();
    // A counter that does not exist yet starts from zero. The new total is returned and also
    // stored under the plain name: 0 + 1 gives 1, then 1 + 2 gives 3.
    EXPECT_EQ(s.ParamIncInt("ad_impr_banner", 1), 1);
    EXPECT_EQ(Preferences::GetInt("ad_impr_banner", 0), 1);
    EXPECT_EQ(s.ParamIncInt("ad_impr_banner", 2), 3);
    EXPECT_FALSE(s.HasParam("rateus_next"));
    // The default is what comes back for a name that is not set, whatever type is asked for.
    EXPECT_EQ(s.GetParamInt("rateus_next", 7), 7);
    s.SetParam("rateus_next", 2);
    s.SetParam("ratio", 0.5f);
    s.SetParam("name", "abc");
    EXPECT_EQ(s.GetParamInt("rateus_next", 7), 2);
    EXPECT_FLOAT_EQ(s.GetParamFloat("ratio", 1), 0.5f);
    EXPECT_EQ(s.GetParamStr("name", "x"), "abc");
    EXPECT_EQ(s.GetParamStr("missing", "x"), "x");
}

TEST_F(ProgressStore, TemporaryValuesOfAnotherTypeReadAsTheDefault) {
    Stats& s = Stats::Instance();
    // An absent variable is an empty result, which a caller can tell apart from a stored zero.
    EXPECT_FALSE(s.HasTempVar("last_show_interstitial_time"));
    EXPECT_FALSE(s.GetTempVar("last_show_interstitial_time").has_value());
    s.SetTempVar("last_show_interstitial_time", 12);
    s.SetTempVar("speed", 2.5f);
    EXPECT_EQ(s.GetTempVarInt("last_show_interstitial_time", 0), 12);
    EXPECT_FLOAT_EQ(s.GetTempVarFloat("speed", 0), 2.5f);
    // No conversion is made between types: 2.5 read as an int gives the default -1 and not 2, and
    // the stored 12 read as a float gives the default too.
    EXPECT_EQ(s.GetTempVarInt("speed", -1), -1);
    EXPECT_FLOAT_EQ(s.GetTempVarFloat("last_show_interstitial_time", -1), -1);
}

TEST_F(ProgressStore, DaysCountMidnightsOfTheGameClock) {
    m_now = LocalTimePoint(2026, 3, 10, 23, 58, 0); // a late first start
    // The store made for the fixture's own date is dropped and its saved first day deleted, so the
    // next Instance records the late evening as the first start.
    Stats::Reset();
    Preferences::DeleteAll();
    Stats& s = Stats::Instance();
    EXPECT_EQ(s.DaysFromStart(), 0);
    m_now = LocalTimePoint(2026, 3, 10, 23, 59, 59);
    EXPECT_EQ(s.DaysFromStart(), 0);
    // Only two seconds have passed since the last check, but midnight lies between them, so the
    // count becomes 1. Whole periods of 24 hours are not what is counted.
    m_now = LocalTimePoint(2026, 3, 11, 0, 0, 1);
    EXPECT_EQ(s.DaysFromStart(), 1);
    // From 10 March there are 21 days to the end of the month and 9 more in April, which makes 30.
    m_now = LocalTimePoint(2026, 4, 9, 12, 0, 0);
    EXPECT_EQ(s.DaysFromStart(), 30);
    // A new process reads the first day back.
    Stats::Reset();
    EXPECT_EQ(Stats::Instance().DaysFromStart(), 30);
}

TEST_F(ProgressStore, WindingTheDeviceClockBackGainsNothing) {
    Stats& s = Stats::Instance();
    m_now = LocalTimePoint(2026, 3, 12, 9, 0, 0);
    // This reading matters for more than its result: it lets the clock see 12 March, the latest
    // time that the later checks depend on.
    EXPECT_EQ(s.DaysFromStart(), 2);
    m_now = LocalTimePoint(2026, 3, 10, 9, 0, 0); // wound back two days
    EXPECT_EQ(s.DaysFromStart(), 2);
    s.SetTimer("reward", 60);
    // Set and read at the same latest time, the timer has its full 60 seconds although the device
    // clock is two days behind.
    EXPECT_NEAR(s.GetTimer("reward"), 60, 1e-3f) << "timers run from the latest time seen";
    // Also across processes: the latest time is in the store.
    Stats::Reset();
    GameClock::SetSource([this] { return m_now; });
    // The source still says 10 March, which on its own would give 0 days, so the 2 has to come
    // from the saved latest time.
    EXPECT_EQ(Stats::Instance().DaysFromStart(), 2);
}

TEST_F(ProgressStore, TimersCountDownAndExpire) {
    Stats& s = Stats::Instance();
    // The timer is never advanced by the test; what is left is worked out from the clock at each
    // reading, so moving m_now is enough.
    s.SetTimer("bonus", 60);
    EXPECT_TRUE(s.HasTimer("bonus"));
    EXPECT_NEAR(s.GetTimer("bonus"), 60, 1e-3f);
    m_now += std::chrono::seconds(30);
    EXPECT_NEAR(s.GetTimer("bonus"), 30, 1e-3f);
    m_now += std::chrono::seconds(31);
    // After 30 and 31 seconds of a 60 second timer the result is -1. A timer that has run out goes
    // on below zero instead of stopping there, and HasTimer then says no.
    EXPECT_NEAR(s.GetTimer("bonus"), -1, 1e-3f);
    EXPECT_FALSE(s.HasTimer("bonus"));
    // A timer never set reads a fraction of a second below zero.
    m_now += std::chrono::milliseconds(400);
    float unset = s.GetTimer("never");
    EXPECT_LE(unset, 0);
    // The clock now stands 0.4 seconds past a whole second. The bounds allow zero or a part of a
    // second below it, so an unset timer cannot be taken for one that ran out a second ago.
    EXPECT_GT(unset, -1);
    EXPECT_FALSE(s.HasTimer("never"));
}

TEST_F(ProgressStore, UnreadableDateTextsCountAsAbsentWithALogLine) {
    LogCapture log;
    // Both texts are put in place before the reset, so that the new store meets them as it would
    // meet a damaged save.
    Preferences::SetString("first_start_day", "mardi 10 mars 2026");
    Preferences::SetString("timer_bonus", "10/03/2026 10:01:00");
    Stats::Reset();
    Stats& s = Stats::Instance();
    EXPECT_TRUE(log.Contains("first start day cannot be read"));
    EXPECT_EQ(Preferences::GetString("first_start_day", ""), "Tuesday, 10 March 2026")
        << "today is written again";
    EXPECT_EQ(s.DaysFromStart(), 0);
    // The unreadable timer behaves like one that was never set: it is not running and has nothing
    // left.
    EXPECT_FALSE(s.HasTimer("bonus"));
    EXPECT_LE(s.GetTimer("bonus"), 0);
    EXPECT_TRUE(log.Contains("timer \"bonus\""));
}

TEST_F(ProgressStore, DateTextsReadBack) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The text must match in full: the weekday has to agree with the date, the day has to exist,
    // and even one space at the end is refused. 29 February passes for 2032, a leap year, and
    // fails for 2026.
    const Case cases[] = {
        {"Tuesday, 10 March 2026", true},
        {"Tuesday, 10 March 2026 23:59:59", true},
        {"Sunday, 29 February 2032", true},
        {"Monday, 10 March 2026", false}, // wrong weekday
        {"Sunday, 29 February 2026", false},
        {"Tuesday, 10 Mars 2026", false},
        {"Tuesday, 10 March 2026 24:00:00", false},
        {"Tuesday, 10 March 2026 ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameClock::Parse(c.text).has_value(), c.valid) << c.text;
    GameClock::TimePoint t = LocalTimePoint(2026, 12, 22, 20, 58, 46);
    EXPECT_EQ(GameClock::FormatLongDateTime(t), "Tuesday, 22 December 2026 20:58:46");
    EXPECT_EQ(GameClock::Parse(GameClock::FormatLongDateTime(t)), t);
    // The long date has no time of day, so reading it back gives midnight and the 20:58:46 is
    // lost.
    EXPECT_EQ(GameClock::Parse(GameClock::FormatLongDate(t)), LocalTimePoint(2026, 12, 22, 0, 0, 0));
}

TEST_F(ProgressStore, RemoteAnswerMarksTheUpdateOnlyForAnAccepted200) {
    Stats& s = Stats::Instance();
    // The arguments are from_server, settings_changed and the response code. A 304 confirms the
    // cached copy, so it is reported but does not count as an update.
    s.RemoteSettingsCompleted(true, false, 304);
    EXPECT_FALSE(s.IsRemoteSettingsUpdated());
    SinkEvent e = Last("main", "REMOTE_SETTINGS_UPDATED");
    // The same event goes to two sinks in different forms: here every parameter is text, with
    // "True" and "False" capitalised, while the engine sink below keeps booleans and numbers.
    EXPECT_EQ(
        e.params,
        nlohmann::json(
            {{"from_server", "True"}, {"settings_changed", "False"}, {"response", "304"}, {"day", "0"}}));
    EXPECT_EQ(
        Last("engine", "REMOTE_SETTINGS_UPDATED").params,
        nlohmann::json({{"from_server", true}, {"settings_changed", false}, {"response", 304}, {"day", 0}}));
    // The code alone is not enough: with from_server false, a 200 leaves the mark unset.
    s.RemoteSettingsCompleted(false, false, 200); // a malformed document answered with 200
    EXPECT_FALSE(s.IsRemoteSettingsUpdated());
    s.RemoteSettingsCompleted(true, true, 200);
    EXPECT_TRUE(s.IsRemoteSettingsUpdated());
}

TEST_F(ProgressStore, RemoteReadsFallBackToTheirDefaults) {
    // No document has been loaded, so each type of read returns the default passed in, for a
    // declared key as well as for an unknown one.
    EXPECT_EQ(Stats::GetRemoteInt("skip_levels_num", 3), 3);
    EXPECT_FLOAT_EQ(Stats::GetRemoteFloat("no_such_key", 1.5f), 1.5f);
    EXPECT_TRUE(Stats::GetRemoteBool("ad_interstitial_rewarded_interval", true));
    EXPECT_EQ(Stats::GetRemoteStr("url_instargam", "x"), "x");
}

TEST(BuildValues, ComeFromTheConfigFile) {
    // Other tests in this process may have loaded a different configuration, so it is read afresh
    // before the values are compared.
    CoreConfig::Reload();
    EXPECT_EQ(CoreConfig::BundleAndroid(), "com.arcpark.game");
    // Only the lengths of the two keys are compared, which catches an empty or shortened value
    // without repeating the keys here.
    EXPECT_EQ(CoreConfig::AnalyticsKeyAndroid().size(), 20u);
    EXPECT_EQ(CoreConfig::AttributionDevKey().size(), 22u);
    // The address is put together from the store host and the bundle name, so the expected text
    // takes the host from the same configuration.
    EXPECT_EQ(CoreConfig::GetMyURL(),
              "https://" + CoreConfig::StoreHost() + "/store/apps/details?id=com.arcpark.game");
}

} // namespace
