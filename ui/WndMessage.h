#pragma once

#include "engine/ui/Text.h"
#include "ui/Window.h"

#include <string>

/// A window with one line of text and an OK button.
class WndMessage : public Window {
public:
    Ref<Text> m_text;

    void Show(const std::string& message);
    using Window::Show;
    void onClickOK();

    static void Reflect(TypeBuilder<WndMessage>& t);
};
