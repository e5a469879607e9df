/*
 * Turns the cipher table into nested menus: a submenu for each type, holding its modes and, where
 * the type has orders, those too. FindCipher decides which combinations get an action, so the
 * menus follow the table without a list of their own.
 */
#include "gui/widgets/cipher_menu.h"

#include "core/crypto/cipher_table.h"
#include "core/text/string_ids.h"
#include "gui/base/texts.h"

namespace vaultine::gui {

void AddCipherChoices(QMenu* into, CipherMenuLayout layout, CipherChoice current,
                      const std::function<void(CipherChoice)>& choose) {
    // Each action holds its own copy of the callback and the choice, since it is triggered after
    // this function has returned.
    const auto add = [&](QMenu* menu, const QString& title, CipherChoice c) {
        QAction* a = menu->addAction(title, menu, [choose, c] { choose(c); });
        a->setCheckable(true);
        a->setChecked(current.type == c.type && current.mode == c.mode &&
                      (!TypeHasOrder(c.type) || current.order == c.order));
    };
    for (const CipherTypeRow& type : kCipherTypes) {
        QMenu* typeMenu = into->addMenu(S(type.menuText));
        for (const std::uint32_t mode : {kModeEcb, kModeCbc}) {
            const QString modeText =
                S(mode == kModeCbc ? text::kStrMenuCbcMode : text::kStrMenuEcbMode);
            // A type without orders is looked up and handed on with order 0, and its mode is the
            // action itself in both layouts.
            if (!TypeHasOrder(type.type)) {
                if (FindCipher(type.type, mode, 0))
                    add(typeMenu, modeText, {type.type, mode, 0});
                continue;
            }
            QMenu* orders =
                layout == CipherMenuLayout::Nested ? typeMenu->addMenu(modeText) : typeMenu;
            for (const std::uint32_t order : {kOrderEee, kOrderEde}) {
                if (!FindCipher(type.type, mode, order))
                    continue;
                const QString orderText =
                    S(order == kOrderEee ? text::kStrMenuEeeOrder : text::kStrMenuEdeOrder);
                add(orders,
                    layout == CipherMenuLayout::Nested ? orderText : modeText + u' ' + orderText,
                    {type.type, mode, order});
            }
        }
    }
}

} // namespace vaultine::gui
