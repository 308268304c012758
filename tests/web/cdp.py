"""A headless Chromium driven over the DevTools protocol, and a loopback server for the page."""
import base64
import contextlib
import functools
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
    """Serves a folder on 127.0.0.1; stop() takes it away (the service worker test)."""

    def __init__(self, folder, port=None, extra=None, compress=False):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.port = port or free_port()
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.httpd.extra = extra or {}  # path -> bytes served beside the folder's files
        self.httpd.etags = {}  # path -> the ETag an extra file is served with
        self.httpd.seen = []  # (path, headers) of each request for an extra file
        self.httpd.compress = compress  # gzip what the browser accepts so, as a web server would
        self.httpd.gzipped = {}
        if compress:  # ready before the first request, as a server's precompressed files are
            for name in os.listdir(folder):
                if os.path.isfile(os.path.join(folder, name)):
                    with open(os.path.join(folder, name), "rb") as f:
                        self.httpd.gzipped[name] = gzip.compress(f.read(), 9)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0].lstrip("/") or "index.html"
        body = self.server.extra.get(path)
        if body is None and self.server.compress and "gzip" in self.headers.get("Accept-Encoding", ""):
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


class Browser:
    """One headless Chromium with one page, spoken to over its DevTools websocket."""

    def __init__(self, width=540, height=960, scale=1, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="arcpark-chromium-")
        port = free_port()
        args = [find_chromium(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=%d" % port, "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=%g" % scale,
                "--no-first-run", "--no-default-browser-check", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--autoplay-policy=no-user-gesture-required",
                ] + list(extra_args) + ["about:blank"]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.width, self.height = width, height
        deadline = time.time() + 30
        target = None
        while time.time() < deadline and target is None:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2) as r:
                    pages = [t for t in json.load(r) if t.get("type") == "page"]
                    target = pages[0] if pages else None
            except OSError:
                time.sleep(0.2)
        if target is None:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)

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

    def enable_touch(self):
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def close(self):
        with contextlib.suppress(Exception):
            self.ws.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
