#pragma once

#include <QList>
#include <QString>

namespace stirwell {

// One entry of the popover's overflow menu: an item, a divider, or a submenu
// of items.
struct MenuBarMenuEntry {
    enum class Kind { item, separator, submenu };

    Kind kind = Kind::item;
    QString title{};
    // A symbol name of the icon set; empty for none.
    QString icon{};
    bool enabled = true;
    // Empty for dividers and submenus.
    QString actionId{};
    // A key sequence in Qt's portable text form ("Ctrl+1"); empty for none.
    QString shortcut{};
    QList<MenuBarMenuEntry> children{};

    [[nodiscard]] static MenuBarMenuEntry separator() { return {.kind = Kind::separator}; }

    friend bool operator==(const MenuBarMenuEntry &, const MenuBarMenuEntry &) = default;
};

} // namespace stirwell
