// How a message quotes what the user typed or a file holds.

#include "base/message_text.h"

#include <gtest/gtest.h>

using korax::base::forMessage;

TEST(MessageText, QuotesShortTextsAsTheyAreControlCharactersAsQuestionMarksLongTextsByStartAndEnd) {
    EXPECT_EQ(forMessage(u"C:\\Rennen\\trakondatv1.mdb"), QStringLiteral("C:\\Rennen\\trakondatv1.mdb"));
    // ESC, tab, CR and LF become one question mark each; the printable [2J after the ESC stays.
    EXPECT_EQ(forMessage(QString::fromUtf8("Jörg\x1b[2J\t\r\n")), QStringLiteral("Jörg?[2J???"));
    EXPECT_EQ(forMessage(QString(120, u'a')), QString(120, u'a'));

    // 1 + 10000 + 16 characters shrink to 101: the first 60, one ellipsis at index 60 and the last
    // 40, which still hold the file name.
    const QString path = QStringLiteral("/") + QString(10000, u'x') + QStringLiteral("/trakondatv1.mdb");
    const QString shown = forMessage(path);
    EXPECT_EQ(shown.size(), 60 + 1 + 40);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/xxx")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("xxx/trakondatv1.mdb")));
    EXPECT_EQ(shown[60], u'…');
}
