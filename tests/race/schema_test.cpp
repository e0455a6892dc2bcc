#include "race/schema.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace korax::base;
using namespace korax::race;

TEST(Schema, KeyValuesTakeTheFormOfTheVersion) {
    EXPECT_EQ(keyValue(2, 17), Value::int32(17));
    EXPECT_EQ(keyValue(2, -3), Value::int32(-3));
    EXPECT_EQ(keyValue(2, 5'000'000'000), Value::int64(5'000'000'000));
    EXPECT_EQ(keyValue(1, 17), Value::text(QStringLiteral(" 17")));
    EXPECT_EQ(keyValue(1, 0), Value::text(QStringLiteral(" 0")));
    EXPECT_EQ(keyValue(1, -3), Value::text(QStringLiteral("-3")));
}

// A key reads back as the number it was bound from, whichever version wrote it; a value that
// holds no number reads as 0, as the race program's key texts are read.
TEST(Schema, KeysReadBackAsTheirNumbers) {
    for (const int vers : {1, 2})
        for (const qint64 n : {qint64(0), qint64(17), qint64(-3), qint64(5'000'000'000)})
            EXPECT_EQ(keyNumber(keyValue(vers, n)), double(n)) << "version " << vers << ", " << n;
    EXPECT_EQ(keyNumber(Value::real(2.5)), 2.5);
    EXPECT_EQ(keyNumber(Value::text(QStringLiteral(" 2.5"))), 2.5);
    EXPECT_EQ(keyNumber(Value::text(QStringLiteral("x"))), 0.0);
    EXPECT_EQ(keyNumber(Value::null()), 0.0);
}
