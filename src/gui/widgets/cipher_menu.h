#pragma once
// The context menus' cipher choices, made from the cipher table: a submenu per type, then its
// modes and, where the type has one, its orders.
#include <QMenu>

#include <cstdint>
#include <functional>

namespace vaultine::gui {

struct CipherChoice {
    std::uint32_t type = 0, mode = 0, order = 0;
};

enum class CipherMenuLayout {
    Nested, // a mode submenu holds the orders ("ECB" → "EEE")
    Flat,   // a type's orders stand beside each other with their mode ("ECB EEE")
};

// Adds the choices to `into`; the current one is checked (its order only counts where the type
// has one), and a chosen one is handed to `choose`.
void AddCipherChoices(QMenu* into, CipherMenuLayout layout, CipherChoice current,
                      const std::function<void(CipherChoice)>& choose);

} // namespace vaultine::gui
