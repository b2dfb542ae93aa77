#!/usr/bin/python3
# A small window of another program that offers one thing to drag: a file,
# a link or text (argv: kind, value, x, y of the window). It tells on
# standard output what happens to the drag: "ready XID" once shown, "over
# XID" for each window the drag is held over, "data-get TARGET" whenever a
# window asks for what is dragged, "failed REASON" and "end".
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

kind, value, x, y = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
TARGETS = {
    'file': ['text/uri-list'],
    'link': ['text/uri-list', '_NETSCAPE_URL', 'text/x-moz-url', 'text/plain;charset=utf-8',
             'UTF8_STRING', 'text/plain'],
    'text': ['text/plain;charset=utf-8', 'UTF8_STRING', 'text/plain', 'STRING'],
}[kind]
# The program ends by itself if the drag never does.
LIFETIME_MS = 30000


def say(*words):
    print(*words, flush=True)


def on_data_get(widget, context, data, info, time):
    target = TARGETS[info]
    say('data-get', target)
    if target == 'text/uri-list':
        data.set_uris([value])
    elif target in ('_NETSCAPE_URL', 'text/x-moz-url'):
        data.set(data.get_target(), 8, value.encode())
    else:
        data.set_text(value, -1)


seen = []


def watch(context):
    dest = context.get_dest_window()
    xid = dest.get_xid() if dest else None
    if xid and (not seen or seen[-1] != xid):
        seen.append(xid)
        say('over', xid)
    return True


def on_begin(widget, context):
    say('begin')
    GLib.timeout_add(20, watch, context)


def on_failed(widget, context, result):
    say('failed', result.value_nick)
    return False


def on_end(widget, context):
    say('end')
    GLib.timeout_add(100, Gtk.main_quit)


window = Gtk.Window(title='Drag Source')
window.set_default_size(120, 120)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label=kind))
window.add(box)
entries = [Gtk.TargetEntry.new(t, Gtk.TargetFlags.OTHER_APP, i) for i, t in enumerate(TARGETS)]
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, entries,
                    Gdk.DragAction.COPY | Gdk.DragAction.LINK | Gdk.DragAction.MOVE)
box.connect('drag-data-get', on_data_get)
box.connect('drag-begin', on_begin)
box.connect('drag-failed', on_failed)
box.connect('drag-end', on_end)
window.connect('destroy', Gtk.main_quit)
window.show_all()
GLib.idle_add(lambda: say('ready', window.get_window().get_xid()))
GLib.timeout_add(LIFETIME_MS, Gtk.main_quit)
Gtk.main()
