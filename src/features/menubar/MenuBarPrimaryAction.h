#pragma once

#include <QString>

namespace stirwell {

// The popover footer's button.
struct MenuBarPrimaryAction {
    QString title;
    QString tooltip;
    QString actionId;

    friend bool operator==(const MenuBarPrimaryAction &, const MenuBarPrimaryAction &) = default;
};

} // namespace stirwell
