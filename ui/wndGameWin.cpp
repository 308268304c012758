#include "ui/wndGameWin.h"

REGISTER_TYPE(wndGameWin);

void wndGameWin::Reflect(TypeBuilder<wndGameWin>& t) {
    t.Base<Window>()
        .Field("m_txtComplete", &wndGameWin::m_txtComplete)
        .Field("m_txtCoins", &wndGameWin::m_txtCoins);
}

void wndGameWin::Show(int level, int totalCoins, int itemsAmount, int carPrice) {
    Window::Show(true);
    m_totalCoins = totalCoins;
    m_carPrice = carPrice;
    m_itemsAmount = itemsAmount;
    if (m_txtComplete) m_txtComplete->SetText("LEVEL " + std::to_string(level) + "\nCOMPLETED!");
    if (m_txtCoins) m_txtCoins->SetText(std::to_string(m_totalCoins));
}
