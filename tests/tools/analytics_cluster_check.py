"""The analytics cluster losing nodes while players deliver (scripts/analytics-cluster):

simulated players send through both collectors while one replica of each shard is killed and
started again, then one collector; every event id in the players' files must be in the store
exactly once (FINAL), a row sent again through the other collector must land on its shard, and
the report over the cluster must equal the report over one server holding the same events.

Usage: analytics_cluster_check.py ARCPARK COLLECTOR
Exits 77 (skipped) without clickhouse-server, java or ZooKeeper. Cleans up every process it
started, also when it fails or is stopped by a signal: each child runs in a process group of its
own that is ended as a whole, and dies with this script even when it is killed (SIGKILL). The
scratch folder stays only when the check failed.
"""
import base64
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import analytics_clickhouse as ch  # noqa: E402

SKIPPED = 77
SOLUTION = """level 1 stage 1: press 270,480 release 270 (drag +0 px) distance 0.40 parks
level 2 stage 1: press 270,480 release 236 (drag -34 px) distance 0.14 parks
level 2 stage 2: press 270,480 release 270 (drag +0 px) distance 0.00 parks
level 2 stage 3: press 270,480 release 304 (drag +34 px) distance 0.40 parks
level 3 stage 1: press 270,480 release 236 (drag -34 px) distance 0.14 parks
"""


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)


class Store:
    def __init__(self, url, password):
        self.url = url
        self.auth = "Basic " + base64.b64encode(f"admin:{password}".encode()).decode()

    def query(self, sql, body=None, settings=""):
        url = self.url + "/?" + urllib.parse.urlencode({"query": sql}) if body is not None else self.url + "/"
        if settings:
            url += ("&" if "?" in url else "?") + settings
        data = body if body is not None else sql.encode()
        request = urllib.request.Request(url, data=data, headers={"Authorization": self.auth})
        with urllib.request.urlopen(request, timeout=60) as answer:
            return answer.read().decode()


def post(url, rows, key):
    request = urllib.request.Request(url + "/v1/events", data=rows.encode(), headers={
        "X-Arcpark-Key": key, "Content-Type": "application/x-ndjson"})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return answer.status, answer.read().decode()


def inserted(collector_url):
    """Rows the collector has written to the store."""
    with urllib.request.urlopen(collector_url + "/metrics", timeout=10) as answer:
        for line in answer.read().decode().splitlines():
            if line.startswith("arcpark_collector_rows_inserted_total "):
                return int(line.split()[1])
    return 0


def file_ids(data_dirs):
    ids = set()
    for d in data_dirs:
        for path in glob.glob(os.path.join(d, "simulation", "player-*", "analytics", "*.jsonl")):
            with open(path) as f:
                for line in f:
                    ids.add(json.loads(line)["id"])
    return ids


def wait_until(what, check, seconds):
    """Waits for `check` to hold. A server that answers with an error (a replica restarted a
    moment ago may not have attached its tables yet) has not caught up yet either."""
    deadline = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < deadline:
        try:
            if check():
                return True
        except (urllib.error.URLError, ConnectionError) as e:
            last_error = e
        time.sleep(0.25)
    raise AssertionError(f"timed out: {what}" + (f" (last answer: {last_error})" if last_error else ""))


def cluster_state(folder):
    with open(folder / "cluster.json") as f:
        return json.load(f)


def kill_and_wait_for_restart(folder, kind, index):
    before = cluster_state(folder)[kind][index]
    os.kill(before["pid"], signal.SIGKILL)
    log(f"killed {kind[:-1]} {before['url']} (pid {before['pid']})")
    wait_until(f"{before['url']} started again",
               lambda: cluster_state(folder)[kind][index]["pid"] not in (None, before["pid"]), 90)


class Stopped(Exception):
    pass


def on_signal(number, _frame):
    raise Stopped(f"stopped by signal {number}")


def spawn(children, args, **kwargs):
    """A child in a process group of its own, which dies with this script."""
    child = subprocess.Popen(args, preexec_fn=ch.die_with_parent, start_new_session=True, **kwargs)
    children.append(child)
    return child


def end(child):
    """SIGTERM to the child's whole group (a simulation's jobs, a cluster's servers), SIGKILL
    to what is left after a while."""
    for sig, wait in ((signal.SIGTERM, 60), (signal.SIGKILL, 10)):
        try:
            os.killpg(child.pid, sig)
        except ProcessLookupError:
            return
        try:
            child.wait(wait)
        except subprocess.TimeoutExpired:
            continue
        # The leader is gone; others of its group may still be finishing.
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            try:
                os.killpg(child.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)


def main():
    arcpark, collector = sys.argv[1], sys.argv[2]
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)
    # Started through a wrapper (a version manager's python3 is a shell script), a stop may reach
    # only the wrapper: its end is a stop too.
    ch.die_with_parent()
    if not shutil.which("clickhouse-server") and not os.path.exists("/usr/sbin/clickhouse-server"):
        print("skipped: no clickhouse-server")
        return SKIPPED
    if not shutil.which("java") or not os.path.exists("/usr/share/java/zookeeper.jar"):
        print("skipped: no ZooKeeper (scripts/deps --test installs it)")
        return SKIPPED
    work = Path(tempfile.mkdtemp(prefix="arcpark-cluster-"))
    env = dict(os.environ, ARCPARK_COLLECTOR=collector)
    children = []
    passed = False
    try:
        cluster = spawn(
            children, [str(ROOT / "scripts/analytics-cluster"), str(work / "cluster"), "--restart-after", "3", "--",
                       "--max-event-age", "999999999", "--interval-ms", "500"],
            stdout=subprocess.PIPE, stderr=open(work / "cluster.err", "w"), text=True, env=env)
        line = cluster.stdout.readline()
        if not line.startswith("{"):
            print(open(work / "cluster.err").read())
            raise AssertionError("the cluster did not start")
        state = json.loads(line)
        secrets = Path(state["secrets"])
        admin = (secrets / "admin").read_text().strip()
        key = json.load(open(ROOT / "content/config/build.json"))["AnalyticsCollectorKey"]
        servers = [Store(s["url"], admin) for s in state["servers"]]
        store = servers[0]
        log("cluster up: " + ", ".join(s["url"] for s in state["servers"]))

        (work / "solve.txt").write_text(SOLUTION)
        sims = []
        for k, c in enumerate(state["collectors"]):
            data = work / f"players{k + 1}"
            sims.append((data, spawn(
                children,
                [arcpark, "--simulate-players", "3", "--days", "3", "--jobs", "3", "--seed", str(k + 1),
                 "--solution", str(work / "solve.txt"), "--data-dir", str(data), "--analytics-url", c["url"]],
                stdout=subprocess.DEVNULL, stderr=open(work / f"players{k + 1}.err", "w"))))

        folder = work / "cluster"
        wait_until("rows in the store", lambda: int(store.query("SELECT count() FROM arcpark.events")) > 0, 120)
        # One replica of each shard, then one collector, each down for a few seconds.
        kill_and_wait_for_restart(folder, "servers", 0)
        kill_and_wait_for_restart(folder, "servers", 3)
        kill_and_wait_for_restart(folder, "collectors", 0)
        for _, sim in sims:
            if sim.wait(timeout=600) != 0:
                raise AssertionError("a simulation failed; see " + str(work))
        log("simulations done")
        # What a last session could not hand over goes at the player's next start.
        for k, (data, _) in enumerate(sims):
            for player in sorted(glob.glob(str(data / "simulation" / "player-*"))):
                subprocess.run([arcpark, "--headless", "--frames", "1", "--data-dir", player, "--analytics-url",
                                state["collectors"][k]["url"]], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=120)

        ids = file_ids([data for data, _ in sims])
        log(f"{len(ids)} events in the players' files")
        wait_until("every event in the store",
                   lambda: int(store.query("SELECT uniqExact(event_id) FROM arcpark.events")) >= len(ids), 120)
        stored = set(store.query("SELECT event_id FROM arcpark.events FINAL FORMAT TSV").split())
        rows_final = int(store.query("SELECT count() FROM arcpark.events FINAL"))
        missing, extra = ids - stored, stored - ids
        assert not missing, f"{len(missing)} events never arrived, e.g. {sorted(missing)[:3]}"
        assert not extra, f"{len(extra)} events in the store that no player logged, e.g. {sorted(extra)[:3]}"
        assert rows_final == len(ids), f"{rows_final} rows with FINAL for {len(ids)} events"
        # Both replicas of each shard hold the same rows once the restarted ones caught up.
        for a, b in ((0, 1), (2, 3)):
            wait_until("replicas in step", lambda a=a, b=b: servers[a].query(
                "SELECT uniqExact(event_id) FROM arcpark.events_local") == servers[b].query(
                "SELECT uniqExact(event_id) FROM arcpark.events_local"), 60)
        log("every event exactly once; replicas in step")

        # Rows of a player of collector 1 sent again through collector 2.
        install = store.query("SELECT any(install_id) FROM arcpark.events WHERE session_id != ''").strip()
        again = store.query(
            "SELECT event_id, install_id, session_id, seq, toUInt32(time) AS time, sink, event, level, stage, "
            f"build, platform, params FROM arcpark.events FINAL WHERE install_id = '{install}' "
            "LIMIT 50 FORMAT JSONEachRow", settings="output_format_json_quote_64bit_integers=0")
        other = state["collectors"][1]["url"]
        before = inserted(other)
        status, answer = post(other, again, key)
        assert status == 200 and json.loads(answer)["accepted"] == 50, answer
        wait_until("the re-sent rows written", lambda: inserted(other) >= before + 50, 60)
        shards_with_it = [int(servers[i].query(
            f"SELECT count() > 0 FROM arcpark.events_local WHERE install_id = '{install}'")) for i in (0, 2)]
        assert sorted(shards_with_it) == [0, 1], f"the install's rows on shards {shards_with_it}"
        assert int(store.query("SELECT count() FROM arcpark.events FINAL")) == len(ids), "a re-sent row counted"
        log("a row re-sent through the other collector lands on its shard and counts once")

        # The same events on one server: the report must say the same.
        single_env = dict(os.environ, ARCPARK_CLICKHOUSE_PORT=str(free_port()))
        single = spawn(children, [str(ROOT / "scripts/analytics-server"), str(work / "single")],
                       stdout=subprocess.PIPE, text=True, env=single_env)
        single_url = single.stdout.readline().strip()
        assert single_url.startswith("http://"), "the single server did not start"
        single_store = Store(single_url, (work / "single/secrets/admin").read_text().strip())
        dump = store.query("SELECT * FROM arcpark.events FINAL FORMAT JSONEachRow")
        single_store.query("INSERT INTO arcpark.events FORMAT JSONEachRow", dump.encode())
        figures = []
        for name, url, folder_secrets in (("cluster", store.url, secrets), ("single", single_url,
                                                                              work / "single/secrets")):
            out = work / f"report-{name}.json"
            run = subprocess.run([str(ROOT / "tools/analytics-report"), "--url", url, "--password-file",
                                  str(folder_secrets / "report"), "--solve", str(work / "solve.txt"),
                                  "-o", str(work / f"report-{name}.html"), "--json", str(out)],
                                 capture_output=True, text=True, timeout=300)
            assert run.returncode == 0, run.stdout + run.stderr
            figures.append(json.load(open(out)))
        assert figures[0]["sections"] == figures[1]["sections"], "the cluster's report differs from one server's"
        failed = [s for s, v in figures[0]["sections"].items() if isinstance(v, dict) and "error" in v]
        assert not failed, f"sections failed on the cluster: {failed}"
        log(f"the report over the cluster equals one server's ({len(figures[0]['sections'])} sections)")
        print("1 passed, 0 failed")
        passed = True
        return 0
    except (AssertionError, Stopped) as e:
        print(f"FAILED: {e}\n(scratch folder {work})")
        return 1
    finally:
        # Ignore further signals while cleaning up: a second SIGTERM must not leave servers behind.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        for child in reversed(children):
            end(child)
        if passed:
            shutil.rmtree(work, ignore_errors=True)


def free_port():
    import socket
    while True:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port <= 65533:
            return port


if __name__ == "__main__":
    sys.exit(main())
