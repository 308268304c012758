"""The browser build in a real headless Chromium, driven over the DevTools protocol: the page
starts, draws what the desktop draws, takes a real touch, keeps progress in IndexedDB across a
reload, replays a pointer script as headless does, plays offline from its service worker, and
delivers its analytics events through an arcpark-collector to a ClickHouse server once each. As
a phone meets it: every window's buttons inside the safe area and above the banner at every shape,
a cancelled touch and a second finger, sound from the first tap, an update that arrives whole, a
server that never answers, a reload right after a change, a second tab, no WebGL 2, a progress
bar.

ARCPARK_WEB_SHOTS=DIR keeps a screenshot of every window at every shape there.

Usage: browser_test.py --site build/web --arcpark build/debug/arcpark [--collector PROGRAM]
    [unittest arguments]
Exits 77 (skipped) when there is no chromium or no web build."""
import argparse
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402

SKIPPED = 77
OPTIONS = None
# A tap at the centre of a 540x960 game: the press closes the menu and starts the aim, the
# release sends the car straight, which parks level 1's only stage.
TAP = b"1.00 down 270 480\n1.30 up 270 480\n"
# Keys whose values come from the wall clock, not from play.
CLOCK_KEYS = {"clock_latest", "first_start_day"}


def played(prefs):
    return {k: v for k, v in prefs.items() if k not in CLOCK_KEYS}


def free_ports(count):
    """A loopback port that is free now with the `count - 1` after it free too."""
    for _ in range(50):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            first = probe.getsockname()[1]
        if first + count > 65535:
            continue
        try:
            for port in range(first, first + count):
                with socket.socket() as s:
                    s.bind(("127.0.0.1", port))
            return first
        except OSError:
            continue
    raise RuntimeError("no free loopback ports")


ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def stop_process(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    process.stdout.close()


class ClickHouse:
    """scripts/analytics-server on free ports with its data in `folder`; queries as its admin."""

    def __init__(self, folder):
        env = dict(os.environ, ARCPARK_CLICKHOUSE_PORT=str(free_ports(3)))
        script = os.path.join(ROOT, "scripts", "analytics-server")
        self.folder = folder
        self.process = subprocess.Popen([script, folder], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://"):
            self.stop()
            raise RuntimeError("analytics-server did not start: " + self.url)
        with open(os.path.join(folder, "secrets", "admin")) as f:
            token = base64.b64encode(("admin:" + f.read().strip()).encode()).decode()
        self.auth = {"Authorization": "Basic " + token}

    def query(self, sql):
        request = urllib.request.Request(self.url + "/?" + urllib.parse.urlencode({"query": sql}),
                                         headers=self.auth)
        with urllib.request.urlopen(request, timeout=30) as r:
            return r.read().decode()

    def stop(self):
        stop_process(self.process)


class Collector:
    """arcpark-collector in front of `store`, taking posts from pages of `origin` with the
    shipped build's key."""

    def __init__(self, store, folder, origin):
        with open(os.path.join(ROOT, "content", "config", "build.json")) as f:
            key = json.load(f)["AnalyticsCollectorKey"]
        self.process = subprocess.Popen(
            [OPTIONS.collector, "--port", "0", "--spool", os.path.join(folder, "spool"), "--key", key,
             "--allow-origin", origin, "--clickhouse", store.url, "--clickhouse-password-file",
             os.path.join(store.folder, "secrets", "collector"), "--interval-ms", "200"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline().strip()
        if "listening on http://" not in line:
            self.stop()
            raise RuntimeError("arcpark-collector did not start: " + line)
        self.url = line.rsplit(" ", 1)[-1]

    def stop(self):
        stop_process(self.process)


def run_desktop(*args):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    return subprocess.run([OPTIONS.arcpark, "--no-debug"] + list(args), env=env, capture_output=True,
                          text=True, timeout=240)


class BrowserCase(unittest.TestCase):
    """A fresh browser and a server of the site for each test."""

    def setUp(self):
        self.extra = {"tap.txt": TAP}
        self.server = cdp.Server(OPTIONS.site, extra=self.extra)
        self.browser = cdp.Browser(540, 960)
        self.temp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.browser.close()
        self.server.stop()
        self.temp.cleanup()

    def open(self, query=""):
        self.browser.navigate(self.server.url("index.html" + query))
        status = self.browser.wait_running()
        self.assertEqual(status, "running", self.console())

    def console(self):
        lines = []
        for e in self.browser.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value")) for a in e["params"]["args"]))
            elif e.get("method") == "Runtime.exceptionThrown":
                lines.append(str(e["params"]["exceptionDetails"].get("exception", {}).get("description")))
        return "\n".join(lines)

    def prefs(self, tab=None):
        return json.loads((tab or self.browser).evaluate("window.arcpark.dumpPrefs()"))

    def wait_kept(self, tab=None):
        """The service worker runs this page and keeps the build's files and the page."""
        return (tab or self.browser).wait_for(
            "navigator.serviceWorker.ready.then(() => caches.open('arcpark-' + window.arcpark.build))"
            ".then(c => Promise.all(['./', 'arcpark-' + window.arcpark.build + '.data']"
            ".map(f => c.match(f)))).then(r => r.every(x => !!x) && !!navigator.serviceWorker.controller)",
            timeout=60)

    def layout(self, tab=None):
        return (tab or self.browser).evaluate("window.arcpark.layout()")

    def button(self, label, tab=None, timeout=10):
        """The rectangle of the control with this label that takes a press now (waits for it)."""
        deadline = time.time() + timeout
        while True:
            for b in self.layout(tab)["buttons"]:
                if b["label"] == label or b["name"] == label:
                    return b
            if time.time() > deadline:
                self.fail("no %r takes a press: %s" % (label, [b["label"] for b in self.layout(tab)["buttons"]]))
            time.sleep(0.1)

    def tap_button(self, label, tab=None):
        b = self.button(label, tab)
        (tab or self.browser).tap(b["x"] + b["w"] / 2, b["y"] + b["h"] / 2)

    def park_level_one(self):
        """A real tap at the centre: level 1's only stage parks and the stored level is 2."""
        time.sleep(2)  # the menu takes presses a moment after it shows
        self.browser.touch("touchStart", 270, 480)
        time.sleep(0.3)
        self.browser.touch("touchEnd", 270, 480)
        self.assertTrue(self.browser.wait_for(
            "JSON.parse(window.arcpark.dumpPrefs()).curr_level?.value === 2", timeout=30),
            "level 1 parked: " + json.dumps(self.prefs()))


class BrowserTest(BrowserCase):
    def test_menu_looks_as_on_the_desktop(self):
        self.open("?seed=1")
        time.sleep(2)
        web = os.path.join(self.temp.name, "web.png")
        self.browser.screenshot(web)
        desktop = os.path.join(self.temp.name, "desktop.png")
        run = run_desktop("--frames", "120", "--seed", "1", "--window", "540x960", "--data-dir",
                          os.path.join(self.temp.name, "data"), "--screenshot", desktop)
        self.assertEqual(run.returncode, 0, run.stderr)
        # Traffic drives in the menu and the two clocks differ, so a few pixels move; a wrong
        # shader, a missing texture or another window would change most of them.
        apart = png.share_apart(png.read(web), png.read(desktop))
        self.assertLess(apart, 0.08, "share of pixels apart from the desktop frame")

    def test_the_canvas_follows_the_window_as_on_the_desktop(self):
        self.open("?seed=1")
        time.sleep(5)  # the banner is up, and the menu stands on it, as in the desktop's run
        # Wide first (the centred column), then a phone upright, then one with a dense screen.
        for width, height, scale in [(1280, 720, 1), (540, 960, 1), (270, 480, 2)]:
            with self.subTest(width=width, height=height, scale=scale):
                self.browser.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                                  deviceScaleFactor=scale, mobile=False)
                pixels = [width * scale, height * scale]
                self.assertTrue(self.browser.wait_for(
                    "[Module.canvas.width, Module.canvas.height].join() === '%d,%d'" % tuple(pixels), timeout=10),
                    self.browser.evaluate("[Module.canvas.width, Module.canvas.height]"))
                time.sleep(1)
                web = os.path.join(self.temp.name, "web.png")
                self.browser.screenshot(web)
                desktop = os.path.join(self.temp.name, "desktop.png")
                run = run_desktop("--frames", "360", "--seed", "1", "--window", "%dx%d" % tuple(pixels),
                                  "--data-dir", os.path.join(self.temp.name, "data"), "--screenshot", desktop)
                self.assertEqual(run.returncode, 0, run.stderr)
                # The advert banner is sized in points, so it is taller on the denser screen than
                # in the desktop's 160-dpi window of the same pixels, and the menu stands on it:
                # compare what is above it, and on the denser screen what is above the menu's row.
                above = pixels[1] - 110 * scale if scale == 1 else int(0.55 * pixels[1])
                self.assertLess(png.share_apart(png.read(web), png.read(desktop), rows=above), 0.08)

    def test_a_touch_parks_level_one_and_a_reload_keeps_it(self):
        self.browser.enable_touch()
        self.open()
        self.assertNotIn("curr_level", self.prefs(), "a fresh profile has no progress")
        self.park_level_one()
        # Within about half a second of the commit the store is in IndexedDB.
        time.sleep(1.0)
        self.browser.send("Page.reload")
        time.sleep(0.5)
        self.assertEqual(self.browser.wait_running(), "running", self.console())
        self.assertEqual(self.prefs()["curr_level"]["value"], 2)

    def test_a_click_with_no_move_before_it_presses_where_it_is(self):
        self.open()
        def click(x, y):
            for kind in ("mousePressed", "mouseReleased"):
                self.browser.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        time.sleep(2)  # the menu takes presses a moment after it shows
        click(270, 480)  # level 1 parks with a press anywhere on the road
        collect = self.button("COLLECT", timeout=20)
        # No mouse move between the two clicks: the second must still land on COLLECT.
        click(collect["x"] + collect["w"] / 2, collect["y"] + collect["h"] / 2)
        self.button("NO, THANKS", timeout=10)

    def test_the_events_of_a_parked_level_reach_clickhouse_once_each(self):
        if not shutil.which("clickhouse-server"):
            self.skipTest("no clickhouse-server here (scripts/deps installs it)")
        store = ClickHouse(os.path.join(self.temp.name, "store"))
        collector = None
        try:
            # The page's origin is the only one the collector takes posts from.
            collector = Collector(store, os.path.join(self.temp.name, "collector"), self.server.url().rstrip("/"))
            self.browser.enable_touch()
            self.open("?analytics-url=" + urllib.parse.quote(collector.url, safe=""))
            self.park_level_one()

            def page_events():
                events = {}
                for sink in ("main", "engine", "reporter"):
                    text = self.browser.evaluate("window.arcpark.analyticsFile('%s')" % sink)
                    for line in text.splitlines():
                        event = json.loads(line)
                        self.assertNotIn(event["id"], events, "an id given twice")
                        events[event["id"]] = (sink, event["event"])
                return events

            def stored():
                rows = store.query("SELECT event_id, sink, event FROM arcpark.events FINAL FORMAT TSV")
                return {line.split("\t")[0]: tuple(line.split("\t")[1:]) for line in rows.splitlines()}

            logged = page_events()
            self.assertIn(("main", "LEVEL_COMPL"), set(logged.values()), logged)
            # Batches go every two seconds; the page's frames go on meanwhile.
            deadline = time.time() + 30
            while not set(logged) <= set(stored()) and time.time() < deadline:
                time.sleep(0.5)
                logged = page_events()
            time.sleep(2.5)  # one more round: nothing may come twice
            logged = page_events()
            self.assertEqual(stored(), logged, self.console())
            self.assertEqual(int(store.query("SELECT count() FROM arcpark.events")), len(logged),
                             "no row arrived twice")
            self.assertEqual(store.query("SELECT DISTINCT platform FROM arcpark.events"), "web\n")
        finally:
            if collector:
                collector.stop()
            store.stop()

    def test_a_damaged_store_is_moved_aside_and_the_game_starts_fresh(self):
        self.open()
        self.browser.evaluate("FS.writeFile('/data/prefs.db', 'not a database'); "
                              "new Promise(r => FS.syncfs(false, r))")
        self.browser.send("Page.reload")
        time.sleep(0.5)
        self.assertEqual(self.browser.wait_running(), "running", self.console())
        files = self.browser.evaluate("FS.readdir('/data')")
        self.assertTrue([f for f in files if f.startswith("prefs.db.corrupt-")], files)
        self.assertIn("prefs.db", files)
        self.assertNotIn("error", self.prefs(), "the fresh store reads")

    def test_remote_settings_are_fetched_beside_the_page_and_kept_with_their_tag(self):
        document = b'{"init_ads_delay_s": 0.25}'
        self.server.httpd.extra["settings.json"] = document
        self.server.httpd.etags["settings.json"] = '"v1"'
        self.open("?remote-settings=settings.json")
        self.assertTrue(self.browser.wait_for("FS.analyzePath('/data/remote_settings.json').exists", timeout=20),
                        self.console())
        cache = json.loads(self.browser.evaluate("FS.readFile('/data/remote_settings.json', {encoding: 'utf8'})"))
        self.assertEqual(cache["source"], self.server.url("settings.json"))
        self.assertEqual(cache["etag"], '"v1"')
        self.assertEqual(cache["document"], document.decode())
        # The next start asks with the tag; the server's "not modified" keeps the document.
        time.sleep(1)
        self.browser.send("Page.reload")
        time.sleep(0.5)
        self.assertEqual(self.browser.wait_running(), "running", self.console())
        deadline = time.time() + 20
        while time.time() < deadline and len([p for p, _ in self.server.httpd.seen if p == "settings.json"]) < 2:
            time.sleep(0.1)
        asked = [h for p, h in self.server.httpd.seen if p == "settings.json"]
        self.assertEqual(len(asked), 2, asked)
        self.assertEqual(asked[1].get("If-None-Match"), '"v1"')

    def test_an_input_script_replays_as_headless(self):
        data = os.path.join(self.temp.name, "data")
        script = os.path.join(self.temp.name, "tap.txt")
        with open(script, "wb") as f:
            f.write(TAP)
        run = run_desktop("--headless", "--seconds", "8", "--seed", "1", "--input", script, "--data-dir", data)
        self.assertEqual(run.returncode, 0, run.stderr)
        dump = run_desktop("--dump-prefs", "--data-dir", data)
        headless = json.loads(dump.stdout)
        self.assertEqual(headless["curr_level"]["value"], 2, "the script parks level 1 headless")

        self.open("?seed=1&input=tap.txt")
        self.browser.wait_for("JSON.parse(window.arcpark.dumpPrefs()).curr_level?.value === 2", timeout=30)
        time.sleep(1)
        self.assertEqual(played(self.prefs()), played(headless))

    def test_the_service_worker_plays_offline(self):
        self.open()
        self.assertTrue(self.wait_kept(), "the service worker kept the game")
        self.server.stop()
        self.browser.send("Page.reload")
        time.sleep(0.5)
        self.assertEqual(self.browser.wait_running(), "running", self.console())
        # A fresh server object for tearDown to stop.
        self.server = cdp.Server(OPTIONS.site)

    def test_a_missing_file_shows_a_message(self):
        # The page alone: its script is missing.
        with open(os.path.join(OPTIONS.site, "index.html"), "rb") as f:
            broken = cdp.Server(self.temp.name, extra={"index.html": f.read()})
        try:
            self.browser.navigate(broken.url("index.html"))
            status = self.browser.wait_running(timeout=30)
            self.assertTrue((status or "").startswith("error: "), status)
            shown = self.browser.evaluate("document.getElementById('message').textContent")
            self.assertIn("cannot start", shown)
        finally:
            broken.stop()


# Phone shapes as the browser emulates them: CSS pixels, device pixel ratio, safe-area insets.
SHAPES = [
    ("phone 390x844 at 3x", 390, 844, 3, {"top": 47, "bottom": 34}),
    ("phone 360x800 at 2x", 360, 800, 2, {"top": 24}),
    ("tablet 820x1180 at 2x", 820, 1180, 2, {"top": 24, "bottom": 20}),
    ("desktop window 540x960", 540, 960, 1, {}),
    ("phone landscape 844x390 at 3x", 844, 390, 3, {"left": 47, "right": 47, "bottom": 21}),
    ("phone landscape 740x360 at 2x", 740, 360, 2, {"left": 24}),
]


class PhoneCase(BrowserCase):
    """The page on an emulated phone: touch, a mobile viewport, insets."""

    def setUp(self):
        super().setUp()
        self.browser.enable_touch(points=2)
        self.shape(*SHAPES[0][1:])

    def shape(self, width, height, ratio, insets):
        self.browser.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                          deviceScaleFactor=ratio, mobile=True)
        full = {k: insets.get(k, 0) for k in ("top", "right", "bottom", "left")}
        self.browser.send("Emulation.setSafeAreaInsetsOverride", insets=full)
        self.want = (width, height, full)

    def settled(self):
        """The game has laid itself out for the shape set last (or asks to turn the phone)."""
        width, height, insets = self.want
        check = ("(() => { const l = window.arcpark.layout(); if (l.rotate) return true;"
                 " const i = l.insets; return innerWidth === %d && innerHeight === %d &&"
                 " Math.abs(i.top - %g) < 0.5 && Math.abs(i.bottom - %g) < 0.5 &&"
                 " Math.abs(l.screen.h - %d) < 1; })()" % (width, height, insets["top"], insets["bottom"], height))
        self.assertTrue(self.browser.wait_for(check, timeout=10), self.layout())
        time.sleep(0.4)  # the frame after the change lays the windows out

    def start(self, query=""):
        self.open(query)
        self.settled()
        time.sleep(1.5)  # the banner loads and the menu takes presses


class ShapeTest(PhoneCase):
    def check_every_shape(self, window, expect):
        """At each shape the window's controls lie inside the screen, outside the insets and above
        the banner, or the page asks to turn the phone and nothing takes a press."""
        shots = os.environ.get("ARCPARK_WEB_SHOTS")
        for name, width, height, ratio, insets in SHAPES:
            with self.subTest(window=window, shape=name):
                self.shape(width, height, ratio, insets)
                self.settled()
                layout = self.layout()
                if shots:
                    os.makedirs(shots, exist_ok=True)
                    self.browser.screenshot(os.path.join(shots, "%s-%s.png" % (window, name.replace(" ", "_"))))
                if width > height and name.startswith("phone"):
                    self.assertTrue(layout["rotate"], "a phone on its side is asked to turn")
                    self.assertEqual(layout["buttons"], [])
                    frames = self.browser.evaluate("window.arcpark.frameTimes().length")
                    time.sleep(0.5)
                    self.assertEqual(self.browser.evaluate("window.arcpark.frameTimes().length"), frames,
                                     "the game waits behind the request")
                    continue
                self.assertFalse(layout["rotate"])
                labels = [b["label"] for b in layout["buttons"]] + [b["name"] for b in layout["buttons"]]
                for label in expect:
                    self.assertIn(label, labels)
                screen, edges, banner = layout["screen"], layout["insets"], layout["banner"]
                self.assertIsNotNone(banner, "the banner is up")
                for b in layout["buttons"]:
                    where = "%s at %.0f,%.0f %.0fx%.0f" % (b["label"], b["x"], b["y"], b["w"], b["h"])
                    self.assertGreaterEqual(b["x"], max(screen["x"], edges["left"]) - 0.5, where)
                    self.assertLessEqual(b["x"] + b["w"], min(screen["x"] + screen["w"], width - edges["right"]) + 0.5, where)
                    self.assertGreaterEqual(b["y"], edges["top"] - 0.5, where + ": under the notch")
                    self.assertLessEqual(b["y"] + b["h"], height - edges["bottom"] + 0.5, where + ": under the home bar")
                    self.assertLessEqual(b["y"] + b["h"], banner["y"] + 0.5, where + ": under the banner")
        self.shape(*SHAPES[0][1:])
        self.settled()

    def test_every_window_keeps_its_buttons_clear_of_the_notch_and_the_banner_on_every_shape(self):
        self.server.httpd.extra["settings.json"] = b'{"skip_levels_num": 0}'
        self.start("?remote-settings=settings.json&seed=1")
        self.check_every_shape("menu", ["PLAY", "SHOP"])
        self.tap_button("SettingsButton")
        self.check_every_shape("settings", ["RATE US \u2605"])
        self.tap_button("RATE US \u2605")
        self.check_every_shape("rate", ["Close"])
        self.tap_button("Close")
        self.tap_button("SettingsButton")
        self.tap_button("SHOP")
        self.check_every_shape("shop", ["Close"])
        self.tap_button("Close")
        self.tap_button("PLAY")
        # Level 1's straight shot, from the middle of the road.
        time.sleep(0.5)
        self.browser.tap(195, 420, hold=0.3)
        self.button("COLLECT", timeout=10)
        self.check_every_shape("win", ["COLLECT"])
        self.tap_button("COLLECT")
        self.button("NO, THANKS", timeout=10)
        self.check_every_shape("win-offer", ["NO, THANKS"])
        self.tap_button("NO, THANKS")
        # Level 2 starts with the skip button, which the remote settings show from the start.
        self.tap_button("PLAY")
        self.check_every_shape("level", ["SKIP\nLEVEL"])
        # A drag far to the side misses the target; the game-over window opens.
        self.browser.touch("touchStart", 195, 420)
        time.sleep(0.2)
        self.browser.touch("touchMove", 370, 420)
        time.sleep(0.2)
        self.browser.touch("touchEnd", 370, 420)
        self.button("RESTART", timeout=15)
        self.check_every_shape("game-over", ["RESTART"])


class TouchTest(PhoneCase):
    def level(self):
        return self.prefs().get("curr_level", {}).get("value", 1)

    def test_a_cancelled_touch_launches_nothing_and_the_next_tap_parks(self):
        self.start()
        self.tap_button("PLAY")
        time.sleep(0.5)
        self.browser.touch("touchStart", 195, 420)
        time.sleep(0.2)
        self.browser.touch("touchMove", 225, 420)
        time.sleep(0.2)
        self.browser.touch("touchCancel", 225, 420)  # a system gesture, an incoming call
        time.sleep(3)
        self.assertEqual(self.level(), 1, "nothing was launched")
        self.assertNotIn("STAGE_FAIL", self.browser.evaluate("window.arcpark.analyticsFile('engine')"))
        self.browser.tap(195, 420, hold=0.3)
        self.assertTrue(self.browser.wait_for(
            "JSON.parse(window.arcpark.dumpPrefs()).curr_level?.value === 2", timeout=15),
            "the stage stayed ready and the next tap's straight shot parked")

    def test_a_second_finger_neither_moves_nor_releases_the_aim(self):
        self.start()
        self.tap_button("PLAY")
        time.sleep(0.5)
        self.browser.touches("touchStart", [(195, 420, 1)])
        time.sleep(0.2)
        # A second finger lands at the side, drags further and lifts; the first stays put.
        self.browser.touches("touchStart", [(195, 420, 1), (330, 500, 2)])
        time.sleep(0.1)
        self.browser.touches("touchMove", [(195, 420, 1), (380, 500, 2)])
        time.sleep(0.1)
        self.browser.touches("touchEnd", [(380, 500, 2)])
        time.sleep(2.5)
        self.assertEqual(self.level(), 1, "the second finger's lift launched nothing")
        self.browser.touches("touchEnd", [(195, 420, 1)])
        self.assertTrue(self.browser.wait_for(
            "JSON.parse(window.arcpark.dumpPrefs()).curr_level?.value === 2", timeout=15),
            "the first finger's straight aim parked")


class SoundTest(BrowserCase):
    def setUp(self):
        self.extra = {}
        self.server = cdp.Server(OPTIONS.site)
        # The browser's own rule: no sound before a gesture.
        self.browser = cdp.Browser(540, 960, autoplay=False)
        self.temp = tempfile.TemporaryDirectory()
        self.browser.enable_touch()

    def state(self, tab=None):
        return (tab or self.browser).evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")

    def test_sound_starts_with_the_first_tap_and_is_off_while_the_page_is_hidden(self):
        self.open()
        self.assertEqual(self.state(), "suspended", "no sound before a gesture")
        self.browser.touch("touchStart", 270, 300)
        time.sleep(0.3)
        self.assertEqual(self.state(), "suspended", "a press is not a gesture that starts sound")
        self.browser.touch("touchEnd", 270, 300)
        self.assertTrue(self.browser.wait_for("Module.SDL2.audioContext.state === 'running'", timeout=5),
                        "the first tap's release starts the sound")
        other = self.browser.new_tab("about:blank")
        self.browser.send("Target.activateTarget", targetId=other.target_id)
        self.assertTrue(self.browser.wait_for("document.hidden", timeout=10), "the game's tab is hidden")
        self.assertTrue(self.browser.wait_for("Module.SDL2.audioContext.state === 'suspended'", timeout=5),
                        "hidden, the sound is off")
        self.browser.close_tab(other)
        self.browser.send("Target.activateTarget", targetId=self.browser.target_id)
        self.assertTrue(self.browser.wait_for("!document.hidden", timeout=10))
        self.assertTrue(self.browser.wait_for("Module.SDL2.audioContext.state === 'running'", timeout=5),
                        "back, the sound comes back")


def other_build(site, folder, build):
    """A copy of the site as a new build would be: every file and name of the build renamed."""
    old = None
    for name in os.listdir(site):
        if name.startswith("arcpark-") and name.endswith(".js"):
            old = name[len("arcpark-"):-len(".js")]
    assert old, "no build in the site"
    for name in os.listdir(site):
        if name.endswith((".br", ".gz")):
            continue  # plain files only: the copy is served as it is
        with open(os.path.join(site, name), "rb") as f:
            body = f.read()
        if name.endswith((".js", ".html")):
            body = body.replace(old.encode(), build.encode())
        path = os.path.join(folder, name.replace(old, build))
        with open(path, "wb") as f:
            f.write(body)
        # Made after the first build, as a deploy is (the server's Last-Modified says so).
        later = time.time() + (60 if build.startswith("b") else 0)
        os.utime(path, (later, later))
    return old


class UpdateTest(BrowserCase):
    def test_a_new_build_is_used_whole_after_one_reload(self):
        a = os.path.join(self.temp.name, "a")
        b = os.path.join(self.temp.name, "b")
        os.makedirs(a)
        os.makedirs(b)
        build_a = other_build(OPTIONS.site, a, "a" * 12)
        other_build(OPTIONS.site, b, "b" * 12)
        self.assertTrue(build_a)
        self.server.stop()
        self.server = cdp.Server(a, extra=self.extra)
        self.open()
        self.assertEqual(self.browser.evaluate("window.arcpark.codeBuild"), "a" * 12)
        self.assertTrue(self.wait_kept(), "build A is kept")
        self.server.folder = b  # the site is updated
        self.browser.send("Page.reload")
        time.sleep(0.5)
        self.assertEqual(self.browser.wait_running(), "running", self.console())
        self.assertEqual(self.browser.evaluate("[window.arcpark.build, window.arcpark.codeBuild]"),
                         ["b" * 12, "b" * 12], "one ordinary reload runs build B's page and code")

    def test_a_server_that_never_answers_still_starts_the_kept_game_within_5_seconds(self):
        self.open()
        self.assertTrue(self.wait_kept())
        port = self.server.port
        self.server.stop()
        silent = cdp.SilentServer(port)
        try:
            started = time.time()
            self.browser.send("Page.reload")
            time.sleep(0.2)
            self.assertEqual(self.browser.wait_running(timeout=30), "running", self.console())
            self.assertLess(time.time() - started, 5.0, "the kept game started")
        finally:
            silent.stop()
            self.server = cdp.Server(OPTIONS.site)


class SavesTest(PhoneCase):
    def test_a_change_survives_a_reload_right_after_it(self):
        self.start()
        for delay in (0, 0.1, 0.3):
            with self.subTest(delay=delay):
                muted = self.prefs().get("sfx_mute", {}).get("value", 0)
                self.tap_button("SettingsButton")
                self.tap_button("Toggle")  # the sound switch, the first of the panel
                self.assertTrue(self.browser.wait_for(
                    "JSON.parse(window.arcpark.dumpPrefs()).sfx_mute?.value === %d" % (1 - muted), timeout=10),
                    self.prefs())
                time.sleep(delay)
                self.browser.send("Page.reload")
                time.sleep(0.3)
                self.assertEqual(self.browser.wait_running(), "running", self.console())
                self.assertEqual(self.prefs().get("sfx_mute", {}).get("value"), 1 - muted,
                                 "the change was kept through a reload %.1f s after it" % delay)
                self.settled()
                time.sleep(1.5)


class TabsTest(BrowserCase):
    def test_a_second_tab_says_the_game_runs_in_the_first_and_starts_when_it_closes(self):
        self.browser.send("Network.enable")
        self.open()
        second = self.browser.new_tab(self.server.url("index.html"))
        self.assertTrue(second.wait_for("window.arcpark && window.arcpark.status.startsWith('waiting')", timeout=20),
                        second.status())
        shown = second.evaluate("document.getElementById('message').textContent")
        self.assertIn("already running in another tab", shown)
        time.sleep(1)
        self.assertEqual(second.evaluate("typeof Module.FS === 'undefined' && !window.FS"), True,
                         "the second tab has not started the game")
        # The first tab goes: the second starts.
        self.browser.navigate("about:blank")
        self.assertEqual(second.wait_running(timeout=30), "running")


class NoWebGLTest(BrowserCase):
    def setUp(self):
        self.extra = {}
        self.server = cdp.Server(OPTIONS.site)
        self.browser = cdp.Browser(540, 960, extra_args=["--disable-webgl", "--disable-webgl2"])
        self.temp = tempfile.TemporaryDirectory()

    def test_a_browser_without_webgl2_is_told_so_before_the_download(self):
        self.browser.send("Network.enable")
        self.browser.navigate(self.server.url("index.html"))
        self.assertTrue(self.browser.wait_for("window.arcpark && window.arcpark.status.startsWith('error')", timeout=20))
        shown = self.browser.evaluate("document.getElementById('message').textContent")
        self.assertIn("needs WebGL 2", shown)
        time.sleep(1)
        self.browser.send("Runtime.evaluate", expression="1")
        fetched = [e["params"]["request"]["url"] for e in self.browser.events
                   if e.get("method") == "Network.requestWillBeSent"]
        self.assertFalse([u for u in fetched if "arcpark-" in u], fetched)


class ProgressTest(BrowserCase):
    def test_a_slow_first_visit_shows_its_progress_from_the_bytes_received(self):
        self.browser.send("Network.enable")
        self.browser.send("Network.emulateNetworkConditions", offline=False, latency=50,
                          downloadThroughput=1.5e6, uploadThroughput=1e6)
        self.browser.navigate(self.server.url("index.html"))
        # On a busy machine the page may not have said anything yet at the first look.
        self.assertTrue(self.browser.wait_for("window.arcpark && window.arcpark.status", timeout=30))
        seen = []
        deadline = time.time() + 60
        while time.time() < deadline and self.browser.status() == "loading":
            width = self.browser.evaluate("document.querySelector('#bar > div').style.width")
            if width:
                seen.append(float(width.rstrip("%")))
            time.sleep(0.1)
        self.assertEqual(self.browser.wait_running(), "running")
        self.assertGreater(len(set(seen)), 2, seen)
        self.assertEqual(seen, sorted(seen), "the bar only grows")
        self.assertGreater(seen[-1], 50)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--arcpark", required=True)
    parser.add_argument("--collector", help="arcpark-collector (default: beside --arcpark)")
    OPTIONS, rest = parser.parse_known_args()
    if not OPTIONS.collector:
        OPTIONS.collector = os.path.join(os.path.dirname(os.path.abspath(OPTIONS.arcpark)), "arcpark-collector")
    if not cdp.find_chromium():
        print("skipped: no chromium")
        return SKIPPED
    if not os.path.exists(os.path.join(OPTIONS.site, "index.html")):
        print("skipped: no web build in %s (scripts/web build makes it)" % OPTIONS.site)
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
