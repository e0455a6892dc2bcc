/*
 * Checks that a Value keeps its content through copies, moves and assignments, and that asking it
 * for content of another kind gives zero or a null result. eachHolding supplies the samples, and
 * the first test assigns each of them over every sample, its own kind included.
 */
#include "base/value.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace korax::base;

namespace {

// One value of each way a value holds its content: nothing, a whole number, a real, a text, bytes.
std::vector<Value> eachHolding() {
    return {Value::null(),
            Value::currency(-123456),
            Value::dateTime(45000.25),
            Value::text(QStringLiteral("Große Bahn")),
            Value::decimal(QStringLiteral("-12.5000")),
            Value::binary(QByteArray("\x00\x01\xff", 3))};
}

} // namespace

TEST(Value, CopiesMovesAndAssignsAcrossKinds) {
    const std::vector<Value> originals = eachHolding();
    for (const Value& from : originals) {
        // An assignment must replace whatever the target held before, so bytes over text and null
        // over bytes are tried too.
        for (const Value& into : originals) {
            Value copied = into;
            copied = from;
            EXPECT_EQ(copied, from);
            Value moved = into;
            Value source = from;
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            EXPECT_EQ(moved.textValue(), from.textValue());
            EXPECT_EQ(moved.bytes(), from.bytes());
        }
        Value self = from;
        // Self-assignment, written through a pointer so that compilers do not warn about it; the
        // content must survive.
        self = *&self;
        EXPECT_EQ(self, from);
        Value constructed(std::move(self));
        EXPECT_EQ(constructed, from);
    }
}

TEST(Value, AccessorsOfOtherKindsGiveNothing) {
    EXPECT_EQ(Value::real(2.5).integer(), 0);
    EXPECT_EQ(Value::int32(7).real(), 0.0);
    EXPECT_EQ(Value::currency(25000).integer(), 25000);
    EXPECT_EQ(Value::currency(25000).toDouble(), 2.5);
    EXPECT_TRUE(Value::int32(7).textValue().isNull());
    EXPECT_TRUE(Value::text(QStringLiteral("x")).bytes().isNull());
    EXPECT_EQ(Value::decimal(QStringLiteral("-12.5000")).toDouble(), -12.5);
}
