#pragma once

#include "tools/collector/Collector.h"
#include "tools/collector/Spool.h"
#include "tools/collector/StoreWriter.h"

#include <string>
#include <vector>

/// The collector's command line and environment. Secrets are never on the command line: the
/// store's password comes from a file or ARCPARK_CLICKHOUSE_COLLECTOR_PASSWORD.
struct CollectorOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::filesystem::path spool;
    Collector::Options http;
    StoreWriter::Options store;
    Spool::Limits spoolLimits;

    /// False with the message to print (the usage when `error` starts with "usage").
    static bool Parse(const std::vector<std::string>& args, CollectorOptions& out, std::string& error);
    static const char* Usage();
};
