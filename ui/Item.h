#pragma once

#include "engine/core/Reflection.h"

class BuyItemButton;

/// One shop slot and the base price of its car, as the scene sets them.
struct Item {
    Ref<BuyItemButton> itemButton;
    int price = 0;

    static void Reflect(TypeBuilder<Item>& t);
};
