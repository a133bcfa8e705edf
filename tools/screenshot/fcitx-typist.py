#!/usr/bin/python3
# Types "nihao" into fcitx through its D-Bus front end, as an application with the text
# cursor at (760, 520) would, so that fcitx drives the panel with a real pinyin page.
import os
import sys
import time

import dbus

bus = dbus.SessionBus()
display = os.environ["DISPLAY"].lstrip(":").split(".")[0]
service = "org.fcitx.Fcitx-%s" % display
for _ in range(100):
    if bus.name_has_owner(service):
        break
    time.sleep(0.1)
im = bus.get_object(service, "/inputmethod")
icid = im.CreateICv3("typist", os.getpid(), dbus_interface="org.fcitx.Fcitx.InputMethod")[0]
ic = dbus.Interface(bus.get_object(service, "/inputcontext_%d" % icid),
                    "org.fcitx.Fcitx.InputContext")
ic.SetCapacity(dbus.UInt32(0))
ic.FocusIn()
ic.SetCursorRect(760, 520, 2, 22)
# Ctrl+Space turns the input method on; then the letters.
ic.ProcessKeyEvent(dbus.UInt32(0x20), dbus.UInt32(65), dbus.UInt32(4), 0, dbus.UInt32(0))
# A caller may need time between the two, e.g. to let the engine switch the panel on.
time.sleep(float(os.environ.get("TYPIST_PAUSE", "0.3")))
for ch in sys.argv[1] if len(sys.argv) > 1 else "nihao":
    ic.ProcessKeyEvent(dbus.UInt32(ord(ch)), dbus.UInt32(0), dbus.UInt32(0), 0, dbus.UInt32(0))
    time.sleep(0.05)
time.sleep(15)
