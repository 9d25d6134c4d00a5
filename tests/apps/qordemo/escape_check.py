#!/usr/bin/env python3
"""Esc quits the engine program: run under a virtual X server, the program is
sent an Esc press and release through the X test extension once it has
printed its start-up line (again every half second until it ends), and must
then end by itself with exit code 0.

    escape_check.py <path of qordemo>

Exits 77 (skipped) when the X libraries it drives are missing."""
import ctypes
import subprocess
import sys
import time

try:
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
except OSError as error:
    print(f"skipped: {error}")
    sys.exit(77)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
XK_ESCAPE = 0xFF1B

program = subprocess.Popen([sys.argv[1], "/WIN", "/W:320", "/H:240"], stdout=subprocess.PIPE, text=True)
line = program.stdout.readline()
print(line, end="")
if "press Esc" not in line:
    program.kill()
    sys.exit("the start-up line does not say that Esc quits")
display = x11.XOpenDisplay(None)
if not display:
    program.kill()
    sys.exit("no X display to send the key to")
keycode = x11.XKeysymToKeycode(display, XK_ESCAPE)
# The line comes before the window takes keys on a loaded machine, and a key
# sent before then is lost: Esc is pressed again every half second until the
# program ends, for 20 s at most.
deadline = time.monotonic() + 20
while True:
    xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
    xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
    x11.XFlush(display)
    try:
        rest, _ = program.communicate(timeout=0.5)
        break
    except subprocess.TimeoutExpired:
        if time.monotonic() > deadline:
            program.kill()
            x11.XCloseDisplay(display)
            sys.exit("still running 20 s after Esc")
x11.XCloseDisplay(display)
print(rest, end="")
if program.returncode != 0 or "frames" not in rest:
    sys.exit(f"ended with {program.returncode} after Esc")
