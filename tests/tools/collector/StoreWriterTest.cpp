/*
 * Checks how an answer of the store, its HTTP status and its text, is sorted into stored, refused
 * or to be tried again. Classify needs no connection, so a table of answers is enough.
 */
#include "tools/collector/StoreWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(StoreWriter, OnlyRowsTheStoreCannotTakeAsTheyAreAreDeadLettered) {
    using O = StoreWriter::Outcome;
    struct Case {
        int status;
        const char* body;
        O outcome;
    };
    // The status alone does not settle it: 500 stands on both sides, and the error in the text
    // decides. Refused is for rows that would fail again unchanged, such as a type mismatch, while
    // a missing table or a failed login says nothing against the rows. An answer with status 0 and
    // no text is tried again too.
    const Case cases[] = {
        {200, "", O::Stored},
        // A column dropped from the table: every row has a field it no longer knows.
        {500,
         "Code: 117, e.displayText() = DB::Exception: Unknown field found while parsing JSONEachRow format: "
         "params",
         O::Refused},
        {400, "Code: 27, e.displayText() = DB::Exception: Cannot parse input: expected { before: x",
         O::Refused},
        {500, "Code: 53, e.displayText() = DB::Exception: Type mismatch", O::Refused},
        // The store's own trouble: the same rows go again later.
        {500, "Code: 252, e.displayText() = DB::Exception: Too many parts (300)", O::Retry},
        {500, "Code: 242, e.displayText() = DB::Exception: Table is in readonly mode", O::Retry},
        {500, "Code: 225, e.displayText() = DB::Exception: ZooKeeper session has been expired", O::Retry},
        {516, "Code: 516, e.displayText() = DB::Exception: collector: Authentication failed", O::Retry},
        {500, "Code: 60, e.displayText() = DB::Exception: Table arcpark.events doesn't exist", O::Retry},
        {502, "Bad Gateway", O::Retry},
        {0, "", O::Retry},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreWriter::Classify(c.status, c.body), c.outcome) << c.status << " " << c.body;
}

} // namespace
