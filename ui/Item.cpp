/*
 * Registers Item and exposes its itemButton and price fields by name.
 */
#include "ui/Item.h"

#include "ui/BuyItemButton.h"

REGISTER_TYPE(Item);

void Item::Reflect(TypeBuilder<Item>& t) {
    t.Field("itemButton", &Item::itemButton).Field("price", &Item::price);
}
