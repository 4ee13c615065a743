#!/usr/bin/env python3
"""Watches the X display for the application's window to map and grabs what the window shows
from that moment on, as a person would see it: the window's pixels on the screen, not the web
view's own snapshot.

    firstFrames.py --title TITLE --out FOLDER [--seconds S] [--wait W]

Prints one JSON object: the milliseconds from the start until the window was viewable and, for
each grabbed frame, its time after the map, whether it is one flat colour and that colour.
Saves the first frames and the first one that is not flat as PNG files in FOLDER.
Uses only libX11 through ctypes (no Python packages), so it runs wherever the display does."""

import argparse
import ctypes
import ctypes.util
import json
import os
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window that goes away between two calls must not end the watcher: X errors are ignored.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


def children(display, window):
    root, parent = Window(), Window()
    kids = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(kids), ctypes.byref(count)):
        return []
    found = [kids[i] for i in range(count.value)]
    if kids:
        x11.XFree(kids)
    return found


def name_of(display, window):
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
        text = name.value.decode("utf-8", "replace")
        x11.XFree(name)
        return text
    return None


def find_window(display, root, title):
    # The window manager puts each client window into a frame of its own: two levels down.
    for top in children(display, root):
        for window in [top] + children(display, top):
            if name_of(display, window) == title:
                return window
    return None


def viewable(display, window):
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    return attributes if attributes.map_state == IS_VIEWABLE else None


def grab(display, window, width, height):
    image = x11.XGetImage(display, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    picture = image.contents
    if picture.bits_per_pixel != 32:
        raise SystemExit(f"firstFrames: {picture.bits_per_pixel} bits a pixel is not read here")
    # Read before the image is freed: PICTURE is a view of its memory.
    shape = (picture.width, picture.height, picture.bytes_per_line)
    data = ctypes.string_at(picture.data, shape[2] * shape[1])
    x11.XFree(picture.data)
    x11.XFree(image)
    return shape + (data,)


def pixel(frame, x, y):
    width, height, stride, data = frame
    at = y * stride + x * 4
    blue, green, red = data[at], data[at + 1], data[at + 2]
    return (red, green, blue)


def describe(frame):
    """Whether a grid of points over the frame is all one colour, and the colour most seen."""
    width, height, _, _ = frame
    seen = {}
    for row in range(1, 40):
        for column in range(1, 60):
            colour = pixel(frame, column * width // 60, row * height // 40)
            seen[colour] = seen.get(colour, 0) + 1
    dominant = max(seen, key=seen.get)
    return len(seen) == 1, "#%02x%02x%02x" % dominant, len(seen)


def write_png(path, frame):
    width, height, stride, data = frame
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = data[y * stride: y * stride + width * 4]
        for x in range(width):
            rows += bytes((line[x * 4 + 2], line[x * 4 + 1], line[x * 4]))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 3)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--wait", type=float, default=240.0)
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)

    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit("firstFrames: the display cannot be opened")
    root = x11.XDefaultRootWindow(display)
    started = time.monotonic()
    window, attributes = None, None
    while attributes is None:
        if time.monotonic() - started > options.wait:
            print(json.dumps({"error": f"no viewable window {options.title!r} in {options.wait} s"}))
            return 1
        window = window or find_window(display, root, options.title)
        attributes = viewable(display, window) if window else None
        if attributes is None:
            time.sleep(0.002)
    mapped = time.monotonic()
    frames = []
    kept = []
    while time.monotonic() - mapped < options.seconds:
        frame = grab(display, window, attributes.width, attributes.height)
        at = round((time.monotonic() - mapped) * 1000)
        if frame is None:
            continue
        flat, colour, colours = describe(frame)
        frames.append({"ms": at, "flat": flat, "colour": colour, "colours": colours})
        if len(kept) < 3 or (not flat and not any(not f["flat"] for f in frames[:-1])):
            kept.append((len(frames) - 1, frame))
    for index, frame in kept:
        write_png(os.path.join(options.out, f"first-frame-{index:03d}.png"), frame)
    print(json.dumps({"mappedMs": round((mapped - started) * 1000), "mappedClockMs": round(mapped * 1000), "frames": frames}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
