/*
 * Opens a window with the given message and closes it again on OK.
 */
#include "ui/wndMessage.h"

REGISTER_TYPE(wndMessage);

void wndMessage::Reflect(TypeBuilder<wndMessage>& t) {
    t.Base<Window>().Field("m_text", &wndMessage::m_text).Method("onClickOK", &wndMessage::onClickOK);
}

void wndMessage::Show(const std::string& message) {
    Window::Show(true);
    if (m_text) m_text->SetText(message);
}

void wndMessage::onClickOK() {
    // The bool selects Window::Show, which the class's using declaration keeps visible beside the
    // string overload.
    Show(false);
}
