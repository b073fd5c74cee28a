#!/usr/bin/python3
"""Reads and drives a tray item on the session bus as a tray host would,
through the StatusNotifierWatcher that holds it, and prints JSON.

    sni_probe.py items             the watcher's registered items and host
    sni_probe.py props             the first item's properties
    sni_probe.py layout            its menu: GetLayout(0, -1, [])
    sni_probe.py click LABEL       sends "clicked" to the menu item LABEL
    sni_probe.py signals SECONDS   counts the item's and its menu's signals
                                   for SECONDS"""
import json
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def watcher_state(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    props = watcher.GetAll(WATCHER, dbus_interface=dbus.PROPERTIES_IFACE)
    return {"items": [str(i) for i in props.get("RegisteredStatusNotifierItems", [])],
            "host": bool(props.get("IsStatusNotifierHostRegistered", False))}


def first_item(bus):
    """(bus name, object path) of the first registered item."""
    entry = watcher_state(bus)["items"][0]
    slash = entry.find("/")
    return (entry, "/StatusNotifierItem") if slash < 0 else (entry[:slash], entry[slash:])


def plain(value):
    """A D-Bus value as JSON (byte arrays as lists of ints)."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return [int(b) for b in value]
    if isinstance(value, (dbus.Array, list, tuple, dbus.Struct)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte, dbus.Int16, dbus.UInt16)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def layout_of(bus, name, menu_path):
    menu = bus.get_object(name, menu_path)
    revision, (root_id, root_props, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                                               dbus_interface=MENU)
    return {"revision": int(revision), "id": int(root_id), "properties": plain(root_props),
            "children": [{"id": int(c[0]), "properties": plain(c[1])} for c in children]}


def main(args):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    command = args[0]
    if command == "items":
        print(json.dumps(watcher_state(bus)))
        return 0
    name, path = first_item(bus)
    item = bus.get_object(name, path)
    props = item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    if command == "props":
        result = {k: plain(v) for k, v in props.items() if k != "IconPixmap"}
        # The pixels themselves are large: sizes, and the first opaque
        # pixel of the largest image as its four bytes.
        pixmaps = props.get("IconPixmap", [])
        result["IconPixmapSizes"] = [[int(w), int(h)] for w, h, _ in pixmaps]
        result["IconPixmapLengths"] = [len(data) for _, _, data in pixmaps]
        if pixmaps:
            data = bytes(bytearray(max(pixmaps, key=lambda p: int(p[0]))[2]))
            opaque = [data[i:i + 4] for i in range(0, len(data), 4) if data[i] == 0xFF]
            result["FirstOpaquePixel"] = list(opaque[0]) if opaque else None
        result["service"], result["path"] = name, path
        print(json.dumps(result))
        return 0
    menu_path = str(props["Menu"])
    if command == "layout":
        print(json.dumps(layout_of(bus, name, menu_path)))
        return 0
    if command == "click":
        layout = layout_of(bus, name, menu_path)
        ids = [c["id"] for c in layout["children"] if c["properties"].get("label") == args[1]]
        if not ids:
            print(json.dumps({"error": f"no menu item {args[1]!r}", "layout": layout}))
            return 1
        bus.get_object(name, menu_path).Event(ids[0], "clicked", dbus.String("", variant_level=1),
                                              dbus.UInt32(0), dbus_interface=MENU)
        print(json.dumps({"clicked": ids[0]}))
        return 0
    if command == "signals":
        counts = {}

        def count(*_args, member=None, **_kwargs):
            counts[member] = counts.get(member, 0) + 1

        for interface in (ITEM, MENU):
            bus.add_signal_receiver(count, dbus_interface=interface, bus_name=name, member_keyword="member")
        loop = GLib.MainLoop()
        GLib.timeout_add(int(float(args[1]) * 1000), loop.quit)
        print("listening", file=sys.stderr, flush=True)
        loop.run()
        print(json.dumps(counts))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
