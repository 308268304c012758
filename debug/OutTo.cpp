/*
 * Stores log text per channel and shows one channel at a time. A line enters through Out or the
 * Log listener set up in Awake, is appended by AddStr, which makes a button when a channel is
 * first used, and redraws the text only if its channel is the one shown. The buttons lead back
 * into _SelectChannel.
 */
#include "debug/OutTo.h"

#include "engine/core/Log.h"
#include "engine/data/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

REGISTER_TYPE(OutTo);

void OutTo::Reflect(TypeBuilder<OutTo>& t) {
    t.Field("m_buttons", &OutTo::m_buttons)
        .Field("m_core", &OutTo::m_core)
        .Field("m_text", &OutTo::m_text)
        .Method("_SelectChannel", &OutTo::_SelectChannel)
        .Method("_Clear", &OutTo::_Clear)
        .Method("onClickShow", &OutTo::onClickShow);
}

void OutTo::Awake() {
    _instance = this;
    m_channels = {0}; // before the first line: channel 0's button is the template's own
    Ref<OutTo> self = this;
    m_logListener = Log::AddDeveloperListener([self](std::string_view line) {
        // Lines are taken only while this console exists and is the current instance, so an
        // earlier console stops collecting once a later one's Awake has replaced it.
        if (self && self.Get() == Instance()) self->_Out(0, std::string(line));
    });
}

void OutTo::OnDestroy() {
    Log::RemoveListener(m_logListener);
}

void OutTo::Start() {
    _Clear();
    if (SceneObject* first = GetLastButton()) SetBtnListener(*first, 0);
}

void OutTo::Out(int channel, const std::string& str) {
    if (OutTo* o = Instance()) o->_Out(channel, str);
}

void OutTo::SelectChannel(int channel) {
    if (OutTo* o = Instance()) o->_SelectChannel(channel);
}

void OutTo::Clear() {
    if (OutTo* o = Instance()) o->_Clear();
}

void OutTo::_Out(int channel, const std::string& str) {
    if (channel < 0) return; // channels are numbered from 0
    AddStr(channel, str);
    if (channel == m_currChannel) _SelectChannel(channel);
}

void OutTo::_SelectChannel(int channel) {
    m_currChannel = channel;
    if (m_text) m_text->SetText(GetStr(channel));
}

// Blanks only the label: m_listStrings keeps its text, so the next line on the shown channel
// brings the whole history back.
void OutTo::_Clear() {
    if (m_text) m_text->SetText("");
}

void OutTo::onClickShow() {
    if (m_core) m_core->SetActive(!m_core->ActiveSelf());
}

std::string OutTo::GetStr(int channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= m_listStrings.size()) return {};
    return m_listStrings[static_cast<size_t>(channel)];
}

void OutTo::AddStr(int channel, const std::string& str) {
    const size_t index = static_cast<size_t>(channel);
    // Skipped channels get empty strings: a first line on channel 3 with one slot present grows
    // the list to four, yet only channel 3 gets a button, because m_channels tracks use
    // separately.
    if (m_listStrings.size() < index + 1) m_listStrings.resize(index + 1);
    if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end()) {
        m_channels.push_back(channel);
        AddButton(channel);
    }
    m_listStrings[index] += str + "\n";
}

void OutTo::AddButton(int channel) {
    SceneObject* last = GetLastButton();
    if (!last) return;
    SceneObject* copy = Instantiate(*last, last->GetTransform().Position(), last->GetTransform().Rotation(),
                                    &m_buttons->GetTransform());
    // The row grows to the right, one button width and a small gap at a time.
    if (const RectTransform* r = last->GetComponent<RectTransform>()) {
        // With the last button at x 100 and 60 wide, the copy lands at 100 + 60 + 8 = 168.
        Vec3 p = last->GetTransform().LocalPosition();
        copy->GetTransform().SetLocalPosition({p.x + r->Size().x + kButtonGap, p.y, p.z});
    }
    SetBtnListener(*copy, channel);
}

SceneObject* OutTo::GetLastButton() const {
    if (!m_buttons || m_buttons->GetTransform().ChildCount() == 0) return nullptr;
    return &m_buttons->GetTransform().Children().back()->GetSceneObject();
}

void OutTo::SetBtnListener(SceneObject& button, int channel) {
    if (Button* b = button.GetComponent<Button>()) {
        // The click is bound by name, so these strings must match the type and method registered
        // in Reflect.
        MethodBinding call;
        call.target = &GetSceneObject();
        call.component = "OutTo";
        call.method = "_SelectChannel";
        call.argument = channel;
        b->SetOnClick(std::move(call));
    }
    if (Text* label = button.GetComponentInChildren<Text>(true)) label->SetText(std::to_string(channel));
}
