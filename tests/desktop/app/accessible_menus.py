#!/usr/bin/python3
"""Reads a running program's menu bar and toolbar through the desktop's
accessibility bus (AT-SPI), as a screen reader sees them, and prints them as
JSON on one line:

  {"menus": [{"name": "File", "items": [{"name": "New (Manual Entry)",
              "key": "Ctrl+N"}, {"separator": true}, ...]}, ...],
   "toolbar": [{"name": "...", "tooltip": "..."}, {"separator": true}, ...]}

Each menu is opened through its accessible action, as a user would open it,
so only the entries the program shows are listed (hidden ones have no
"showing" state). Usage: accessible_menus.py APPLICATION_NAME [SECONDS]"""
import json
import sys
import time

import pyatspi


def application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit(f"accessible_menus: no application named {name!r} on the accessibility bus")


def child_with_role(parent, role):
    for child in parent:
        if child is not None and child.getRole() == role:
            return child
    return None


def key_of(item):
    try:
        action = item.queryAction()
        return action.getKeyBinding(0) if action.nActions else ""
    except NotImplementedError:
        return ""


def showing(item):
    return item.getState().contains(pyatspi.STATE_SHOWING)


def wait_until(condition, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def open_menu(title):
    """Opens a menu of the bar and lists its shown entries."""
    title.queryAction().doAction(0)
    popup = child_with_role(title, pyatspi.ROLE_POPUP_MENU) or child_with_role(title, pyatspi.ROLE_MENU)
    if popup is None or not wait_until(lambda: any(showing(item) for item in popup)):
        sys.exit(f"accessible_menus: the {title.name!r} menu did not open")
    items = []
    for item in popup:
        if item is None or not showing(item):
            continue
        if item.getRole() == pyatspi.ROLE_SEPARATOR:
            items.append({"separator": True})
        else:
            items.append({"name": item.name, "key": key_of(item)})
    title.queryAction().doAction(0)  # closes it again
    wait_until(lambda: not any(showing(item) for item in popup), 2.0)
    return items


def main():
    name = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    app = application(name, seconds)
    frame = None
    for window in app:
        if window is not None and window.getRole() == pyatspi.ROLE_FRAME and window.name == name:
            frame = window
    if frame is None:
        sys.exit("accessible_menus: the application has no main window")
    bar = child_with_role(frame, pyatspi.ROLE_MENU_BAR)
    toolbar = child_with_role(frame, pyatspi.ROLE_TOOL_BAR)
    if bar is None or toolbar is None:
        sys.exit("accessible_menus: the main window has no menu bar or no toolbar")
    menus = [{"name": title.name, "items": open_menu(title)} for title in bar if title is not None]
    buttons = []
    for button in toolbar:
        if button is None or not showing(button):
            continue
        role = button.getRole()
        if role in (pyatspi.ROLE_SEPARATOR, pyatspi.ROLE_FILLER):
            buttons.append({"separator": True})
        elif role == pyatspi.ROLE_PUSH_BUTTON:
            buttons.append({"name": button.name, "tooltip": button.description})
    print(json.dumps({"menus": menus, "toolbar": buttons}))


main()
