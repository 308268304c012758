-- The analytics store on one server. Every row the collector writes is one event; a batch written
-- again after a lost answer lands twice until the table merges it away, so queries count
-- distinct event ids (or read with FINAL).
CREATE DATABASE IF NOT EXISTS arcpark;

CREATE TABLE IF NOT EXISTS arcpark.events (
    event_id   String,            -- install_id-session_id-seq: no other device or start makes it
    install_id String,            -- random at the first start, nothing personal
    session_id String,            -- random at every start of the game
    seq        UInt64,            -- per start of an install, in the order the events were logged
    time       DateTime,          -- the game's clock, UTC
    sink       String,            -- main, engine, reporter
    event      String,
    level      Nullable(Int32),
    stage      Nullable(Int32),
    build      String,
    platform   String,
    params     String             -- the parameter object as JSON text
) ENGINE = ReplacingMergeTree
PARTITION BY toYYYYMM(time)
ORDER BY (install_id, event_id);
