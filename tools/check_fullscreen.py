#!/usr/bin/env python3
"""Full screen in a real X11 window: starts Xvfb (with openbox, and once without any window
manager), runs the game in a 540x960 window, taps PLAY, then presses F11 twice with real key
presses (xdotool, through XTEST) and reads the screen back (xwd) after each press. The game must
be laid out for the window it really has: its column drawn where the window is, the backdrop
only beside it.

    check_fullscreen.py --bin build/debug/arcpark [--out DIR]

Writes the screens as PNG into DIR to look at. Exit 0 when every check holds, 1 when one fails,
77 when Xvfb, openbox, xdotool or xwd is not installed (the CTest then counts as skipped)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwd_to_png  # noqa: E402

SCREEN = (1920, 1080)
WINDOW = (540, 960)
TOOLS = ["Xvfb", "openbox", "xdotool", "xwd"]


def start_xvfb():
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                             "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


def run(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=30).stdout


def geometry(env, window):
    """x, y, width, height of the window on the screen."""
    info = run(env, "xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def screen(env):
    dump = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=30).stdout
    return xwd_to_png.Dump(dump)


def is_backdrop(shot, x, y):
    # The backdrop is a red gradient: no green or blue to speak of.
    r, g, b = shot.pixel(x, y)
    return g < 40 and b < 40


def share_of_game(shot, box):
    """Share of a grid of points inside the box that show the game rather than the backdrop."""
    x0, y0, w, h = box
    points = [(x0 + w * (i + 0.5) / 12, y0 + h * (j + 0.5) / 12) for i in range(12) for j in range(12)]
    return sum(not is_backdrop(shot, int(x), int(y)) for x, y in points) / len(points)


def case(name, program, with_wm, out):
    failures = []
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("SDL_VIDEODRIVER", None)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL) if with_wm else None
    data = tempfile.mkdtemp(prefix="arcpark-fullscreen-")
    game = None
    try:
        time.sleep(1.0)
        game = subprocess.Popen([program, "--seconds", "60", "--window", "%dx%d" % WINDOW, "--data-dir", data,
                                 "--remote-settings", ""], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = run(env, "xdotool", "search", "--sync", "--name", "Arc Park").split()[0]
        time.sleep(3.0)
        # A tap on PLAY: the keys go where the pointer and the focus are, as for a player.
        run(env, "xdotool", "mousemove", "--window", window, "270", "800", "click", "1")
        time.sleep(1.0)

        def faults(shot, expect_full):
            x, y, w, h = geometry(env, window)
            full = (w, h) == SCREEN
            if full != expect_full:
                return ["the window is %dx%d" % (w, h)]
            found = []
            if full:
                column = int(h * 9 / 16)
                game_box = ((w - column) // 2, 0, column, h)
                if share_of_game(shot, (0, 0, (w - column) // 2 - 10, h)) > 0.1:
                    found.append("the game spills over the margin")
            else:
                game_box = (x, y, w, h)
            share = share_of_game(shot, game_box)
            if share < 0.7:
                found.append("only %.0f%% of the game's area shows the game" % (share * 100))
            return found

        def look(step, expect_full):
            # The window manager and a busy machine take their time: look again for a while.
            for attempt in range(6):
                time.sleep(1.5)
                shot = screen(env)
                found = faults(shot, expect_full)
                if not found:
                    break
            if out:
                xwd_to_png.write_png(os.path.join(out, "%s-%s.png" % (name, step)), shot.width, shot.height,
                                     shot.rows())
            failures.extend("%s %s: %s" % (name, step, f) for f in found)

        look("window", False)
        for step, full in (("first-f11", with_wm), ("second-f11", False)):
            run(env, "xdotool", "mousemove", "--window", window, "270", "300", "key", "F11")
            look(step, full)
        if game.poll() is not None:
            failures.append("%s: the game ended early (exit %d)" % (name, game.returncode))
    finally:
        if game and game.poll() is None:
            game.terminate()
            game.wait(timeout=20)
        if wm:
            wm.terminate()
            wm.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(data, ignore_errors=True)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out")
    args = parser.parse_args()
    missing = [t for t in TOOLS + ["xwininfo"] if not shutil.which(t)]
    if missing:
        print("check_fullscreen: skipped, not installed: " + " ".join(missing))
        return 77
    if args.out:
        os.makedirs(args.out, exist_ok=True)
    failures = case("openbox", args.bin, True, args.out) + case("no-wm", args.bin, False, args.out)
    for f in failures:
        print("check_fullscreen: " + f)
    if not failures:
        print("check_fullscreen: full screen lays the game out again, with and without a window manager")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
