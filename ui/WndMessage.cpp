/*
 * Shows a given message by opening the window and replacing its text; the OK button just hides it
 * again.
 */
#include "ui/WndMessage.h"

REGISTER_TYPE(WndMessage);

void WndMessage::Reflect(TypeBuilder<WndMessage>& t) {
    t.OldName("wndMessage");
    t.Base<Window>().Field("m_text", &WndMessage::m_text).Method("onClickOK", &WndMessage::onClickOK);
}

void WndMessage::Show(const std::string& message) {
    Window::Show(true);
    if (m_text) m_text->SetText(message);
}

void WndMessage::onClickOK() {
    Show(false);
}
