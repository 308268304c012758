#pragma once

/// Starts the social-network SDK and reports app activations to it. Created on first use.
class SocialSdkMan {
public:
    static SocialSdkMan& Instance();

    bool IsInitialized() const { return m_isInitialized; }
    void InitSdk();
    /// The SDK's initialisation callback.
    void OnSdkInitComplete();

private:
    SocialSdkMan() = default;
    bool m_isInitialized = false;
};
