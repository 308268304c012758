/*
 * Checks which addresses the link opener accepts and which pulses the haptics log keeps. Links run
 * in record-only mode, so an accepted address is looked for in the recorded list and a refused one
 * in the log. Both records outlive a single call, so the tests clear them before relying on their
 * size.
 */
#include "TestSupport.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Links.h"

#include <gtest/gtest.h>

namespace {

TEST(Links, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    // The third entry shows that the case of scheme and host does not matter. The refused ones
    // include other schemes, a missing host, missing slashes, and a space or newline at the front
    // or inside.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.arc.park", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/Page#top", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"https://", false},
        {"https:///no-host", false},
        {"http:example.com", false},
        {"httpsx://example.com", false},
        {" https://example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"", false},
    };
    Links::SetRecordOnly(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Links::ClearOpened();
        LogCapture log;
        EXPECT_EQ(Links::Open(c.url), c.opened);
        EXPECT_EQ(Links::Opened().size(), c.opened ? 1u : 0u);
        EXPECT_EQ(log.Contains("Links: refused"), !c.opened);
    }
    // A refused address is logged with its control bytes spelled out, not raw.
    LogCapture log;
    Links::Open("file://x\ny");
    ASSERT_FALSE(log.lines.empty());
    // The doubled backslash stands for one, so the newline byte must appear as the four characters
    // \x0A.
    EXPECT_NE(log.lines.back().find("file://x\\x0Ay"), std::string::npos) << log.lines.back();
    Links::ClearOpened();
}

TEST(Haptics, PulsesAreLoggedOnlyWhileEnabled) {
    Haptics::ClearLog();
    Haptics::SetEnabled(true);
    Haptics::Pulse(HapticStrength::Light);
    Haptics::SetEnabled(false);
    Haptics::Pulse(HapticStrength::Heavy);
    Haptics::SetEnabled(true);
    Haptics::Pulse(HapticStrength::Medium);
    const auto& log = Haptics::RecentPulses();
    // The Heavy pulse sent while disabled leaves no entry, so Medium follows Light directly.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].strength, HapticStrength::Light);
    EXPECT_EQ(log[1].strength, HapticStrength::Medium);
    EXPECT_FALSE(log[0].rumbled); // no controller in a test run

    // Five pulses more than the log can hold, on top of the two already there, must leave it at
    // exactly kLogSize.
    for (size_t i = 0; i < Haptics::kLogSize + 5; ++i)
        Haptics::Pulse(HapticStrength::Heavy);
    EXPECT_EQ(Haptics::RecentPulses().size(), Haptics::kLogSize);
    Haptics::ClearLog();
}

} // namespace
