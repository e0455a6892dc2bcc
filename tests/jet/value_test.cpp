#include "base/value.h"
#include "jet/table_def.h"

#include <gtest/gtest.h>

using namespace korax::base;
using namespace korax::jet;

TEST(Value, NumbersWidenToDouble) {
    EXPECT_EQ(Value::int32(-7).toDouble(), -7.0);
    EXPECT_EQ(Value::currency(12345).toDouble(), 1.2345);
    EXPECT_EQ(Value::boolean(true).toDouble(), -1.0);
    EXPECT_EQ(Value::decimal(QStringLiteral("-12.50")).toDouble(), -12.5);
    EXPECT_FALSE(Value::text(QStringLiteral("5")).isNumber());
    EXPECT_TRUE(Value().isNull());
}

TEST(TableDef, ColumnNamesMatchWithoutRegardToCase) {
    TableDef t;
    t.columns.push_back({});
    t.columns.back().name = QStringLiteral("SpurNr");
    EXPECT_EQ(t.columnIndex(u"spurnr"), 0);
    EXPECT_EQ(t.columnIndex(u"SPURNR"), 0);
    EXPECT_EQ(t.columnIndex(u"Spur"), -1);
}
