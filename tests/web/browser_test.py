"""The browser build in a real headless Chromium, driven over the DevTools protocol: the page
starts, draws what the desktop draws, takes a real touch, keeps progress in IndexedDB across a
reload, replays a pointer script as headless does, plays offline from its service worker, and
delivers its analytics events through an arcpark-collector to a ClickHouse server once each.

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


class BrowserTest(unittest.TestCase):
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

    def prefs(self):
        return json.loads(self.browser.evaluate("window.arcpark.dumpPrefs()"))

    def park_level_one(self):
        """A real tap at the centre: level 1's only stage parks and the stored level is 2."""
        time.sleep(2)  # the menu takes presses a moment after it shows
        self.browser.touch("touchStart", 270, 480)
        time.sleep(0.3)
        self.browser.touch("touchEnd", 270, 480)
        self.assertTrue(self.browser.wait_for(
            "JSON.parse(window.arcpark.dumpPrefs()).curr_level?.value === 2", timeout=30),
            "level 1 parked: " + json.dumps(self.prefs()))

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
                run = run_desktop("--frames", "90", "--seed", "1", "--window", "%dx%d" % tuple(pixels),
                                  "--data-dir", os.path.join(self.temp.name, "data"), "--screenshot", desktop)
                self.assertEqual(run.returncode, 0, run.stderr)
                # The advert banner is sized in points, so it is taller on the denser screen than
                # in the desktop's 160-dpi window of the same pixels: compare what is above it.
                above = pixels[1] - 110 * scale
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
        self.assertTrue(self.browser.wait_for(
            "navigator.serviceWorker.ready.then(() => caches.open('arcpark'))"
            ".then(c => c.match('arcpark.data')).then(r => !!r)", timeout=60),
            "the service worker kept the game")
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
    if not os.path.exists(os.path.join(OPTIONS.site, "arcpark.wasm")):
        print("skipped: no web build in %s (scripts/web build makes it)" % OPTIONS.site)
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
