"""What scripts/analytics-server and scripts/analytics-cluster share: the servers' files, their
users and passwords, starting a server and talking to it.

Users of every server (deploy/analytics/users.xml):
  admin      tables and the cluster's own connections between servers
  collector  what arcpark-collector writes with
  report     read-only, at most 1 GB per query (tools/analytics-report)

A password is ARCPARK_CLICKHOUSE_<USER>_PASSWORD when that is set, else the text of
<folder>/secrets/<user>, made at random the first time (readable by its owner only). Passwords are
never printed: the tools read the same files (or the same variables).
"""
import ctypes
import hashlib
import os
import secrets
import signal
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path
import base64

ROOT = Path(__file__).resolve().parent.parent
DEPLOY = ROOT / "deploy" / "analytics"
SCHEMA = Path(__file__).resolve().parent / "analytics-schema.sql"
USERS = ("admin", "collector", "report")


def password_variable(user):
    return f"ARCPARK_CLICKHOUSE_{user.upper()}_PASSWORD"


def passwords(folder):
    """Each user's password; the secrets folder of `folder` keeps those not given by variables."""
    store = Path(folder) / "secrets"
    store.mkdir(parents=True, exist_ok=True)
    os.chmod(store, 0o700)
    out = {}
    for user in USERS:
        given = os.environ.get(password_variable(user))
        path = store / user
        if given:
            out[user] = given
        elif path.exists():
            out[user] = path.read_text().strip()
        else:
            out[user] = secrets.token_hex(16)
        if not path.exists() or path.read_text().strip() != out[user]:
            # The file is what the collector and the report read, so it follows the variable too.
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write(out[user] + "\n")
    return out


def fill(template, values):
    """The text of a file of deploy/analytics with its {{name}} places filled in."""
    text = (DEPLOY / template).read_text()
    for name, value in values.items():
        text = text.replace("{{" + name + "}}", str(value))
    if "{{" in text:
        start = text.index("{{")
        raise ValueError(f"{template}: nothing given for {text[start:text.index('}}', start) + 2]}")
    return text


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def write_server_files(folder, http, pw, cluster_xml=""):
    """config.xml, users.xml and (for a cluster) config.d/cluster.xml of one server in `folder`."""
    folder = Path(folder)
    for sub in ("data", "tmp", "log", "user_files", "format_schemas"):
        (folder / sub).mkdir(parents=True, exist_ok=True)
    write_private(folder / "config.xml", fill("config.xml", {
        "dir": folder, "http_port": http, "tcp_port": http + 1, "interserver_port": http + 2,
        "listen_host": "127.0.0.1", "interserver_host": "127.0.0.1"}))
    # The server merges every file of config.d into its configuration.
    (folder / "config.d").mkdir(exist_ok=True)
    if cluster_xml:
        write_private(folder / "config.d" / "cluster.xml", cluster_xml)
    digests = {f"{u}_sha256": hashlib.sha256(pw[u].encode()).hexdigest() for u in USERS}
    write_private(folder / "users.xml", fill("users.xml", dict(digests, networks="<ip>127.0.0.1</ip><ip>::1</ip>")))


def start_server(folder):
    server = None
    for name in ("clickhouse-server", "clickhouse"):
        for d in os.environ.get("PATH", "").split(os.pathsep) + ["/usr/sbin", "/usr/bin"]:
            if os.access(os.path.join(d, name), os.X_OK):
                server = os.path.join(d, name)
                break
        if server:
            break
    if not server:
        raise RuntimeError("no clickhouse-server on this machine (scripts/deps installs it)")
    args = [server] if server.endswith("clickhouse-server") else [server, "server"]
    args.append(f"--config-file={Path(folder) / 'config.xml'}")
    with open(Path(folder) / "log" / "stdout.log", "ab") as out:
        return subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, cwd=folder, preexec_fn=die_with_parent)


def die_with_parent():
    """In a child before exec: SIGTERM when the script that started it dies, even by SIGKILL."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def query(url, sql, user, password, timeout=30):
    request = urllib.request.Request(url.rstrip("/") + "/", data=sql.encode(), method="POST")
    token = base64.b64encode(f"{user}:{password}".encode()).decode()
    request.add_header("Authorization", "Basic " + token)
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read().decode()


def wait_ready(url, proc, folder, seconds=60, stopping=lambda: False):
    deadline = time.monotonic() + seconds
    while True:
        if stopping():
            return False
        if proc.poll() is not None:
            raise RuntimeError(f"the server stopped at start with code {proc.returncode}; see {folder}/log/error.log")
        try:
            with urllib.request.urlopen(url + "/ping", timeout=2) as answer:
                if answer.read().strip() == b"Ok.":
                    return True
        except (urllib.error.URLError, ConnectionError, OSError):
            pass
        if time.monotonic() > deadline:
            proc.kill()
            raise RuntimeError(f"the server did not answer on {url} within {seconds} s; see {folder}/log/error.log")
        time.sleep(0.1)


def statements(text):
    lines = [line.split("--", 1)[0] for line in text.splitlines()]
    return [s.strip() for s in "\n".join(lines).split(";") if s.strip()]


def stop(proc, seconds=20):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def check_port(text, name):
    if not text.isdigit() or not 1024 <= int(text) <= 65533:
        raise ValueError(f"{name}={text!r}: expected a port from 1024 to 65533")
    return int(text)


def quoted(url):
    return urllib.parse.quote(url, safe="")
