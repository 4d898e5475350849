#!/usr/bin/env python3
"""A StatusNotifier watcher and host for the tray tests, on the session bus
named by DBUS_SESSION_BUS_ADDRESS.

It owns org.kde.StatusNotifierWatcher, registers itself as the host and,
like a panel, reads every item that registers: its properties and the menu
it exports over com.canonical.dbusmenu. It talks to the test in JSON lines:

  out {"event": "ready"}                                  watcher and host are up
  out {"event": "item", "service", "path", "properties", "menu"}
                                                          an item registered
  out {"event": "item-gone", "service"}                   its owner left the bus
  in  {"command": "menu"}          -> {"event": "menu", "menu"}: the layout now,
                                      after AboutToShow as a panel opening it
  in  {"command": "click", "id"}   -> {"event": "clicked", "id"}: Event "clicked"
  in  {"command": "activate"}      -> {"event": "activated"}: a left click on the
                                      icon (the item's Activate)

A menu is a list of entries {"id", "label", "type", "enabled", "visible",
"toggle-type", "toggle-state", "children"}. A failed call prints
{"event": "error", "message"}. End of input ends the program.
"""

import json
import os
import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
</node>
"""


def say(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def plain(value):
    """D-Bus values as JSON can hold them (pictures as their sizes)."""
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32,
                          dbus.Int64, dbus.UInt64, int)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, dbus.Array) and value.signature == "y":
        return len(value)
    if isinstance(value, dbus.ByteArray):
        return len(value)
    if isinstance(value, (dbus.Struct, tuple, dbus.Array, list)):
        return [plain(each) for each in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(key): plain(each) for key, each in value.items()}
    return str(value)


def menu_entries(layout):
    """The children of a GetLayout node as entries."""
    entries = []
    for child in layout[2]:
        entry_id, properties, _ = child
        entries.append({
            "id": int(entry_id),
            "label": str(properties.get("label", "")),
            "type": str(properties.get("type", "standard")),
            "enabled": bool(properties.get("enabled", True)),
            "visible": bool(properties.get("visible", True)),
            "toggle-type": str(properties.get("toggle-type", "")),
            "toggle-state": int(properties.get("toggle-state", -1)),
            "children": menu_entries(child),
        })
    return entries


class Watcher(dbus.service.Object):
    def __init__(self, bus, host):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.host = host
        self.items = []  # "service/path" as the watcher lists them
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its own bus name or (as some do) an object path.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        entry = name + path
        if entry not in self.items:
            self.items.append(entry)
        self.StatusNotifierItemRegistered(entry)
        # Read it as a panel would, once the call has returned to the item.
        GLib.idle_add(self.host.read_item, name, path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    # Clients that read properties through introspection (Qt's QDBusInterface
    # among them) need the properties declared; dbus-python lists methods only.
    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="",
                         out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    def owner_changed(self, name, old_owner, new_owner):
        if new_owner:
            return
        for entry in [each for each in self.items if each.startswith(name + "/")]:
            self.items.remove(entry)
            self.StatusNotifierItemUnregistered(entry)
            say({"event": "item-gone", "service": name})


class Host:
    def __init__(self, bus):
        self.bus = bus
        self.item = None  # (service, path) of the last item read

    def read_item(self, service, path):
        try:
            item = self.bus.get_object(service, path)
            properties = item.GetAll(ITEM, dbus_interface=PROPERTIES)
            self.item = (service, path)
            say({"event": "item", "service": service, "path": path,
                 "properties": plain(properties), "menu": self.layout()})
        except dbus.DBusException as error:
            say({"event": "error", "message": str(error)})
        return False

    def menu(self):
        service, path = self.item
        menu_path = self.bus.get_object(service, path).Get(
            ITEM, "Menu", dbus_interface=PROPERTIES)
        return self.bus.get_object(service, menu_path)

    def layout(self):
        menu = self.menu()
        menu.AboutToShow(0, dbus_interface=MENU)
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
        return menu_entries(layout)

    def command(self, line):
        try:
            request = json.loads(line)
            if self.item is None:
                raise RuntimeError("no item has registered")
            if request["command"] == "menu":
                say({"event": "menu", "menu": self.layout()})
            elif request["command"] == "click":
                self.menu().Event(dbus.Int32(request["id"]), "clicked",
                                  dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                                  dbus_interface=MENU)
                say({"event": "clicked", "id": request["id"]})
            elif request["command"] == "activate":
                service, path = self.item
                self.bus.get_object(service, path).Activate(
                    dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)
                say({"event": "activated"})
            else:
                raise RuntimeError("unknown command " + request["command"])
        except (dbus.DBusException, RuntimeError, ValueError, KeyError) as error:
            say({"event": "error", "message": str(error)})
        return False


def read_commands(host, loop):
    for line in sys.stdin:
        if line.strip():
            GLib.idle_add(host.command, line)
    GLib.idle_add(loop.quit)


if __name__ == "__main__":
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("status_notifier_host: DBUS_SESSION_BUS_ADDRESS is not set")
    DBusGMainLoop(set_as_default=True)
    session = dbus.SessionBus()
    host = Host(session)
    watcher = Watcher(session, host)
    # The watcher's name last: a program that sees it may register at once.
    host_name = dbus.service.BusName("org.kde.StatusNotifierHost-%d" % os.getpid(), session)
    watcher_name = dbus.service.BusName(WATCHER, session, do_not_queue=True)
    main_loop = GLib.MainLoop()
    threading.Thread(target=read_commands, args=(host, main_loop), daemon=True).start()
    say({"event": "ready"})
    main_loop.run()
