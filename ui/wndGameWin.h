#pragma once

#include "engine/ui/Text.h"
#include "ui/Window.h"

/// The win window: the level's coins paid towards the next car.
class wndGameWin : public Window {
public:
    Ref<Text> m_txtComplete;
    Ref<Text> m_txtCoins;
    int m_totalCoins = 0;
    int m_carPrice = 0;
    int m_itemsAmount = 0;

    /// `level` is the level just reached.
    void Show(int level, int totalCoins, int itemsAmount, int carPrice);
    using Window::Show;

    static void Reflect(TypeBuilder<wndGameWin>& t);
};
