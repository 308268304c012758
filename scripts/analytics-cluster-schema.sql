-- The analytics store on a cluster, run on every server: each server keeps its shard's rows in
-- arcpark.events_local, replicated through ZooKeeper; arcpark.events spreads inserts and queries
-- over the shards. Sharding by the install id puts every row of an install, and so every copy of
-- a row sent again, on one shard, where the replacing merge and FINAL find them.
CREATE DATABASE IF NOT EXISTS arcpark;

CREATE TABLE IF NOT EXISTS arcpark.events_local (
    event_id   String,
    install_id String,
    session_id String,
    seq        UInt64,
    time       DateTime,
    sink       String,
    event      String,
    level      Nullable(Int32),
    stage      Nullable(Int32),
    build      String,
    platform   String,
    params     String
) ENGINE = ReplicatedReplacingMergeTree('/clickhouse/tables/{shard}/arcpark/events', '{replica}')
PARTITION BY toYYYYMM(time)
ORDER BY (install_id, event_id);

CREATE TABLE IF NOT EXISTS arcpark.events AS arcpark.events_local
ENGINE = Distributed(arcpark, arcpark, events_local, cityHash64(install_id));
