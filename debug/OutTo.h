#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

/// The developers' log console: text is kept per numbered channel, a button per channel in use
/// picks the one shown, and a show button folds the console away. Channel 0 shows the developer
/// lines of `Log`; the other channels are for a developer's own output. The static calls do
/// nothing when no console exists, as in release builds.
class OutTo : public Component {
public:
    static OutTo* Instance() { return _instance.Get(); }

    Ref<SceneObject> m_buttons; ///< its last child is the button new channel buttons copy
    Ref<SceneObject> m_core;
    Ref<Text> m_text;
    int m_currChannel = 0;
    std::vector<std::string> m_listStrings; ///< each channel's text, by channel number
    std::vector<int> m_channels;            ///< channels with a button, in order of first use

    static void Out(const std::string& str) { Out(0, str); }
    static void Out(int channel, const std::string& str);
    static void SelectChannel(int channel);
    static void Clear();

    void _Out(int channel, const std::string& str);
    void _SelectChannel(int channel);
    void _Clear();
    void onClickShow();
    std::string GetStr(int channel) const;
    const std::vector<int>& GetChannels() const { return m_channels; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<OutTo>& t);

    static constexpr float kButtonGap = 8; ///< canvas units between channel buttons

private:
    void AddStr(int channel, const std::string& str);
    void AddButton(int channel);
    SceneObject* GetLastButton() const;
    void SetBtnListener(SceneObject& button, int channel);

    int m_logListener = 0;
    static inline Ref<OutTo> _instance;
};
