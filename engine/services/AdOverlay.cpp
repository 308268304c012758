/*
 * Lays out full-screen adverts and banners as flat rectangles and glyph quads appended to a
 * UIDrawList. Order matters: later quads cover earlier ones, so backgrounds are added before their
 * text. Nothing is kept between calls; each picture follows from the arguments alone. Full-screen
 * sizes scale with the window through LayoutScale, while banner sizes come from the screen's dpi.
 */
#include "engine/services/AdOverlay.h"

#include "engine/render/UIDrawList.h"
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace {

void AddRect(UIDrawList& out, const AdOverlay::Rect& r, const Color& color, float radius = 0) {
    UIQuad q;
    q.corners[0] = Vec2(r.x, r.y);
    q.corners[1] = Vec2(r.x + r.w, r.y);
    q.corners[2] = Vec2(r.x + r.w, r.y + r.h);
    q.corners[3] = Vec2(r.x, r.y + r.h);
    q.size = Vec2(r.w, r.h);
    q.color = color;
    // The radius is capped at half the shorter side: a 190 × 48 box asking for 40 gets 24, a pill
    // shape.
    q.cornerRadius = std::min(radius, 0.5f * std::min(r.w, r.h));
    out.quads.push_back(q);
}

/// Decodes one UTF-8 sequence; a broken one reads as '?'.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // Checked from the longest form down; bytes 0x80 to 0xBF are continuation bytes, which cannot
    // start a sequence.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the lead byte's payload: five bits with one extra byte, four with two, three with
    // three.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded afresh next time. The index has
        // already moved past the lead byte, so callers' loops still end.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        // Six bits per byte: for C3 97 the lead gives 3, then 3 × 64 + 23 = 215, the
        // multiplication sign.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Must add up advances and kerning exactly as AddText does, or centred and right-aligned text
// would sit off its mark.
float TextWidth(const Font& font, const std::string& text, int px) {
    float width = 0;
    Font::Glyph prev;
    bool hasPrev = false;
    for (size_t i = 0; i < text.size();) {
        const Font::Glyph& g = font.GetGlyph(NextCodepoint(text, i), px);
        if (hasPrev) width += font.Kerning(prev, g, px);
        width += g.advance;
        prev = g;
        hasPrev = true;
    }
    return width;
}

enum class Align { Left, Center, Right };

/// One line of text whose vertical middle is at `middleY`.
void AddText(UIDrawList& out, const std::string& text, float size, float x, float middleY, Align align,
             const Color& color) {
    std::shared_ptr<const Font> font = Font::Default();
    if (!font || text.empty()) return;
    // Glyphs are asked for in whole pixels, from 4 to 256 whatever the layout scale.
    int px = std::clamp(static_cast<int>(std::lround(size)), 4, 256);
    Font::LineMetrics m = font->Metrics(px);
    float width = TextWidth(*font, text, px);
    float pen = align == Align::Left ? x : align == Align::Center ? x - 0.5f * width : x - width;
    // Centres the line, with descent counted negative below the baseline: ascent 20 and descent -5
    // put the baseline 7.5 pixels under the middle, so the line reaches 12.5 either way.
    float baseline = middleY + 0.5f * (m.ascent + m.descent);
    Font::Glyph prev;
    bool hasPrev = false;
    for (size_t i = 0; i < text.size();) {
        Font::Glyph g = font->GetGlyph(NextCodepoint(text, i), px);
        if (hasPrev) pen += font->Kerning(prev, g, px);
        // A glyph with nothing to draw adds no quad but still moves the pen.
        if (g.visible) {
            UIQuad q;
            float x0 = pen + g.x0, x1 = pen + g.x1, y0 = baseline + g.y0, y1 = baseline + g.y1;
            q.corners[0] = Vec2(x0, y0);
            q.corners[1] = Vec2(x1, y0);
            q.corners[2] = Vec2(x1, y1);
            q.corners[3] = Vec2(x0, y1);
            q.size = Vec2(x1 - x0, y1 - y0);
            q.color = color;
            // The quad holds a bare pointer to the atlas, so the font must stay alive until the
            // list is drawn.
            q.texture = &font->Atlas();
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            out.quads.push_back(q);
        }
        pen += g.advance;
        prev = g;
        hasPrev = true;
    }
}

/// A colour of its own for each advertised product.
Color CreativeColor(const std::string& creative) {
    static const Color kColors[] = {{0.93f, 0.36f, 0.22f, 1},
                                    {0.20f, 0.62f, 0.38f, 1},
                                    {0.22f, 0.48f, 0.90f, 1},
                                    {0.80f, 0.55f, 0.12f, 1},
                                    {0.58f, 0.32f, 0.80f, 1}};
    // The same name gives the same colour on every call, and overflow of the unsigned hash simply
    // wraps. With five colours, two names can share one.
    size_t hash = 0;
    for (char c : creative)
        hash = hash * 31 + static_cast<unsigned char>(c);
    return kColors[hash % std::size(kColors)];
}

/// Pixels per unit of a layout made for a 540 × 960 portrait screen.
float LayoutScale(int width, int height) {
    // The tighter side decides: 1080 × 1920 gives 2, and 1920 × 1080 gives 1.125. The floor of
    // 0.25 keeps tiny windows from shrinking the layout to nothing.
    return std::max(0.25f, std::min(static_cast<float>(width) / 540.0f, static_cast<float>(height) / 960.0f));
}

std::string WholeSeconds(double seconds) {
    // Rounds up, so 4.2 shows as 5 and 0 appears only at the end. The small subtraction stops a
    // rounding error just above 3 from showing as 4.
    return std::to_string(static_cast<int>(std::ceil(seconds - 1e-6)));
}

} // namespace

// DrawFullscreen places the button with this too, so the rectangle a caller gets matches the
// picture. At 540 × 960 it starts at x = 452, y = 24 and is 64 wide.
AdOverlay::Rect AdOverlay::CloseButton(int width, int height) {
    float s = LayoutScale(width, height);
    float size = 64 * s;
    return {static_cast<float>(width) - size - 24 * s, 24 * s, size, size};
}

void AdOverlay::DrawFullscreen(UIDrawList& out, int width, int height, const FullscreenView& view) {
    const float s = LayoutScale(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Color white(1, 1, 1, 1), dim(0.75f, 0.78f, 0.85f, 1);
    AddRect(out, {0, 0, w, h}, Color(0.06f, 0.07f, 0.11f, 1));

    // Top bar: what this is, and the countdown or the close button.
    AddRect(out, {24 * s, 32 * s, 190 * s, 48 * s}, Color(1, 1, 1, 0.14f), 24 * s);
    AddText(out, "Advertisement", 24 * s, 119 * s, 56 * s, Align::Center, white);
    Rect close = CloseButton(width, height);
    if (view.closeShown) {
        AddRect(out, close, Color(1, 1, 1, 0.92f), 0.5f * close.w);
        AddText(out, "\xC3\x97", 44 * s, close.x + 0.5f * close.w, close.y + 0.5f * close.h, Align::Center,
                Color(0.1f, 0.1f, 0.14f, 1));
    } else {
        AddRect(out, close, Color(1, 1, 1, 0.14f), 0.5f * close.w);
        AddText(out, WholeSeconds(view.secondsLeft), 30 * s, close.x + 0.5f * close.w,
                close.y + 0.5f * close.h, Align::Center, white);
    }

    // The advert itself: a card for the advertised product.
    const Color brand = CreativeColor(view.creative);
    // At 540 × 960 the card spans x 40 to 500 and y 230 to 670, a little above the middle to leave
    // room for the text below.
    Rect card{40 * s, 0.5f * h - 250 * s, w - 80 * s, 440 * s};
    AddRect(out, card, brand, 28 * s);
    Rect icon{0.5f * w - 48 * s, card.y + 40 * s, 96 * s, 96 * s};
    AddRect(out, icon, Color(1, 1, 1, 0.92f), 24 * s);
    AddText(out, view.creative.substr(0, 1), 56 * s, 0.5f * w, icon.y + 0.5f * icon.h, Align::Center, brand);
    AddText(out, view.creative, 46 * s, 0.5f * w, card.y + 190 * s, Align::Center, white);
    AddText(out, "Free to play. Tap to install.", 26 * s, 0.5f * w, card.y + 245 * s, Align::Center, white);
    Rect install{0.5f * w - 130 * s, card.y + card.h - 120 * s, 260 * s, 80 * s};
    AddRect(out, install, white, 40 * s);
    AddText(out, "Install", 32 * s, 0.5f * w, install.y + 0.5f * install.h, Align::Center, brand);

    // What the viewer gets, and how long it takes.
    const float infoY = card.y + card.h + 80 * s;
    std::string info;
    // For a rewarded video the text follows rewardEarned and not the close button, which can show
    // before the reward is earned.
    if (view.rewarded)
        info = view.rewardEarned ? "Reward earned" : "Reward in " + WholeSeconds(view.secondsLeft) + " s";
    else
        info = view.closeShown ? "You can close this advert"
                               : "Close in " + WholeSeconds(view.secondsLeft) + " s";
    AddText(out, info, 32 * s, 0.5f * w, infoY, Align::Center,
            view.rewarded && view.rewardEarned ? Color(1, 0.85f, 0.3f, 1) : white);
    // Covers just that gap, when closing is possible but the reward is still to come.
    if (view.rewarded && view.closeShown && !view.rewardEarned)
        AddText(out, "Closing now gives no reward", 22 * s, 0.5f * w, infoY + 46 * s, Align::Center, dim);

    // Progress along the bottom edge.
    const float barY = h - 64 * s;
    AddRect(out, {40 * s, barY, w - 80 * s, 10 * s}, Color(1, 1, 1, 0.18f), 5 * s);
    // The clamp keeps the fill inside its track: on a 460-pixel track, progress 0.25 fills 115
    // pixels.
    AddRect(out,
            {40 * s, barY, (w - 80 * s) * static_cast<float>(std::clamp(view.progress, 0.0, 1.0)), 10 * s},
            brand, 5 * s);
}

float AdOverlay::BannerHeightDp(int width, int height, float dpi) {
    // Written as a negation so that NaN takes this way out along with zero and negative values.
    if (!(dpi > 0)) return 50;
    // Rounded to a whole number for the height test only: 420 dpi gives 2.625, taken as 3, so the
    // screen must be at least 2160 pixels high to go on.
    const float density = std::nearbyint(dpi / 160.0f);
    if (static_cast<float>(height) < 720.0f * density) return 50;
    const float diagonal = std::sqrt(static_cast<float>(width) * static_cast<float>(width) +
                                     static_cast<float>(height) * static_cast<float>(height)) /
                           dpi;
    // The diagonal is in inches: 1080 × 2400 at 420 dpi is about 6.3 and gets 50, while 1600 ×
    // 2560 at 320 dpi is about 9.4 and gets 90.
    return diagonal < 7.0f ? 50.0f : 90.0f;
}

AdOverlay::Rect AdOverlay::BannerRect(int width, int height, float dpi, BannerPosition position) {
    const float dp = BannerHeightDp(width, height, dpi);
    // Without a known dpi one unit is one pixel. The density is not rounded here, unlike in
    // BannerHeightDp.
    const float density = dpi > 0 ? dpi : 160.0f;
    const float h = std::nearbyint(density * dp / 160.0f);
    // At 420 dpi a 50-unit banner is 840 × 131 pixels; on a screen narrower than 840 it takes the
    // full width instead.
    const float w =
        std::min(static_cast<float>(width), std::nearbyint(density * (dp >= 90 ? 728.0f : 320.0f) / 160.0f));
    const float x = std::floor(0.5f * (static_cast<float>(width) - w));
    const float y = position == BannerPosition::TopCenter ? 0.0f : static_cast<float>(height) - h;
    return {x, y, w, h};
}

void AdOverlay::DrawBanner(UIDrawList& out, int width, int height, float dpi, BannerPosition position,
                           const std::string& creative) {
    Rect r = BannerRect(width, height, dpi, position);
    const Color brand = CreativeColor(creative);
    // The contents scale with the banner's height: at 90 pixels u is 1.8, so the 82-unit button is
    // 147.6 pixels wide.
    const float u = r.h / 50.0f; // layout units of a 50-unit banner
    AddRect(out, r, Color(0.97f, 0.97f, 0.98f, 1));
    AddRect(out, {r.x, r.y, 6 * u, r.h}, brand);
    AddRect(out, {r.x + 12 * u, r.y + 6 * u, 24 * u, 14 * u}, Color(0.95f, 0.75f, 0.15f, 1), 3 * u);
    AddText(out, "Ad", 10 * u, r.x + 24 * u, r.y + 13 * u, Align::Center, Color(0.1f, 0.1f, 0.1f, 1));
    AddText(out, creative, 17 * u, r.x + 12 * u, r.y + 34 * u, Align::Left, Color(0.12f, 0.12f, 0.16f, 1));
    // Measured from the right edge, so the button keeps a margin of 92 - 82 = 10 units however
    // wide the banner is.
    Rect button{r.x + r.w - 92 * u, r.y + 10 * u, 82 * u, 30 * u};
    AddRect(out, button, brand, 15 * u);
    AddText(out, "Install", 15 * u, button.x + 0.5f * button.w, button.y + 0.5f * button.h, Align::Center,
            Color(1, 1, 1, 1));
}
