"""A headless Chromium driven over the DevTools protocol, and a loopback server for the page."""
import base64
import contextlib
import gzip
import http.server
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """Serves a folder on 127.0.0.1; stop() takes it away (the service worker test), `folder` may
    be changed while it runs (a new build). A file's precompressed form beside it (x.br, x.gz) goes
    to a browser that takes it, as a static host sends it; with `compress` the rest is gzipped."""

    def __init__(self, folder, port=None, extra=None, compress=False):
        self.port = port or free_port()
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), _QuietHandler)
        self.httpd.folder = folder
        self.httpd.extra = extra or {}  # path -> bytes served beside the folder's files
        self.httpd.etags = {}  # path -> the ETag an extra file is served with
        self.httpd.seen = []  # (path, headers) of each request for an extra file
        self.httpd.compress = compress  # gzip what the browser accepts so, as a web server would
        self.httpd.gzipped = {}
        self.httpd.sent = 0  # bytes of every answer, headers too, to any client (a service worker's)
        self.httpd.sent_lock = threading.Lock()
        if compress:  # ready before the first request, as a server's precompressed files are
            for name in os.listdir(folder):
                if os.path.isfile(os.path.join(folder, name)) and not name.endswith((".br", ".gz")):
                    with open(os.path.join(folder, name), "rb") as f:
                        self.httpd.gzipped[name] = gzip.compress(f.read(), 9)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    @property
    def sent(self):
        """Bytes sent so far: the page's downloads and its service worker's alike."""
        with self.httpd.sent_lock:
            return self.httpd.sent

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


    @property
    def folder(self):
        return self.httpd.folder

    @folder.setter
    def folder(self, value):
        self.httpd.folder = value


class _CountingWriter:
    """The handler's output, counted into its server's `sent`."""

    def __init__(self, out, server):
        self.out, self.server = out, server

    def write(self, data):
        with self.server.sent_lock:
            self.server.sent += len(data)
        return self.out.write(data)

    def __getattr__(self, name):
        return getattr(self.out, name)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def __init__(self, request, client_address, server):
        super().__init__(request, client_address, server, directory=server.folder)

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.wfile = _CountingWriter(self.wfile, self.server)

    def do_GET(self):
        path = self.path.split("?")[0].lstrip("/") or "index.html"
        body = self.server.extra.get(path)
        accepted = self.headers.get("Accept-Encoding", "")
        if body is None:
            for suffix, encoding in ((".br", "br"), (".gz", "gzip")):
                packed = os.path.join(self.directory, path + suffix)
                if encoding in accepted and os.path.isfile(packed):
                    return self.send_packed(path, packed, encoding)
        if body is None and self.server.compress and "gzip" in accepted:
            return self.send_gzipped(path)
        if body is None:
            return super().do_GET()
        self.server.seen.append((path, dict(self.headers)))
        etag = self.server.etags.get(path)
        if etag and self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        self.send_response(200)
        if etag:
            self.send_header("ETag", etag)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


    def send_packed(self, path, packed, encoding):
        with open(packed, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_gzipped(self, path):
        file = os.path.join(self.directory, path)
        if not os.path.isfile(file):
            return super().do_GET()
        if path not in self.server.gzipped:
            with open(file, "rb") as f:
                self.server.gzipped[path] = gzip.compress(f.read(), 9)
        body = self.server.gzipped[path]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(file))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Tab:
    """One page of the browser, spoken to over its own DevTools websocket."""

    def __init__(self, websocket_url):
        self.ws = websocket.create_connection(websocket_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, interval=0.1):
        deadline = time.time() + timeout
        value = None
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        return value

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def status(self):
        return self.evaluate("window.arcpark ? window.arcpark.status : 'no page'")

    def wait_running(self, timeout=90):
        deadline = time.time() + timeout
        status = None
        while time.time() < deadline:
            status = self.status()
            if status == "running" or (status or "").startswith("error"):
                return status
            time.sleep(0.1)
        return status

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def enable_touch(self, points=1):
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=points)

    def touch(self, kind, x, y):
        points = [] if kind in ("touchEnd", "touchCancel") else [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def touches(self, kind, points):
        """Several fingers, as (x, y, id): for a start or a move the fingers down after it, for an
        end the fingers lifted."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i} for x, y, i in points])

    def tap(self, x, y, hold=0.1):
        self.touch("touchStart", x, y)
        time.sleep(hold)
        self.touch("touchEnd", x, y)

    def close_socket(self):
        with contextlib.suppress(Exception):
            self.ws.close()


class Browser(Tab):
    """One headless Chromium with one page; more pages with new_tab()."""

    def __init__(self, width=540, height=960, scale=1, extra_args=(), autoplay=True):
        self.profile = tempfile.mkdtemp(prefix="arcpark-chromium-")
        self.port = free_port()
        args = [find_chromium(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=%d" % self.port, "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=%g" % scale,
                "--no-first-run", "--no-default-browser-check", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding"] + list(extra_args) + ["about:blank"]
        # Without the gesture rule the page's sound starts by itself; tests of that rule keep it.
        if autoplay:
            args.insert(-1, "--autoplay-policy=no-user-gesture-required")
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.width, self.height = width, height
        target = None
        deadline = time.time() + 30
        while time.time() < deadline and target is None:
            pages = [t for t in self.targets() if t.get("type") == "page"]
            target = pages[0] if pages else None
            if target is None:
                time.sleep(0.2)
        if target is None:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        self.target_id = target["id"]
        self.tabs = []
        try:
            Tab.__init__(self, target["webSocketDebuggerUrl"])
        except Exception:
            self.close()
            raise
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)

    def targets(self):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json" % self.port, timeout=2) as r:
                return json.load(r)
        except OSError:
            return []

    def new_tab(self, url):
        """A second page of the same profile (the same origin's storage and locks), at url."""
        target_id = self.send("Target.createTarget", url=url)["targetId"]
        deadline = time.time() + 30
        while time.time() < deadline:
            for t in self.targets():
                if t.get("id") == target_id:
                    tab = Tab(t["webSocketDebuggerUrl"])
                    tab.target_id = target_id
                    self.tabs.append(tab)
                    return tab
            time.sleep(0.1)
        raise RuntimeError("the new tab did not show up")

    def close_tab(self, tab):
        self.send("Target.closeTarget", targetId=tab.target_id)
        tab.close_socket()
        self.tabs.remove(tab)

    def close(self):
        for tab in getattr(self, "tabs", []):
            tab.close_socket()
        if hasattr(self, "ws"):
            self.close_socket()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


class SilentServer:
    """Takes connections on a loopback port and never answers them: a server that hangs."""

    def __init__(self, port):
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", port))
        self.socket.listen(64)
        self.held = []
        self.running = True
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        self.socket.settimeout(0.2)
        deadline = time.time() + 300  # never outlives a test run
        while self.running and time.time() < deadline:
            try:
                connection, _ = self.socket.accept()
                self.held.append(connection)
            except OSError:
                continue

    def stop(self):
        self.running = False
        self.thread.join(5)
        for c in self.held:
            with contextlib.suppress(Exception):
                c.close()
        self.socket.close()
