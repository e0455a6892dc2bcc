#include "support/qstring_printer.h"
#include "text/html_text.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace korax::text;

namespace {

TEST(HtmlEscape, TheFourMarkupCharacters) {
    EXPECT_EQ(htmlEscape(u"<script>alert(\"x\") & 'y'</script>"),
              "&lt;script&gt;alert(&quot;x&quot;) &amp; 'y'&lt;/script&gt;");
    EXPECT_EQ(htmlEscape(u"&amp;"), "&amp;amp;");
    EXPECT_EQ(htmlEscape(u"Müller"), "Müller");
    EXPECT_EQ(htmlEscape(u""), "");
    QString cell = QStringLiteral("<td>");
    appendHtmlEscaped(cell, u"A&B");
    cell += QLatin1StringView("</td>");
    EXPECT_EQ(cell, "<td>A&amp;B</td>");
}

struct EncodeCase {
    const char16_t* text;
    QByteArray reference; // Unmappable::NumericReference
    QByteArray question;  // Unmappable::QuestionMark
};

TEST(Windows1252, SingleBytesAndWhatCannotBeHeld) {
    const EncodeCase cases[] = {
        {u"Stintübersicht Nächster Größe",
         "Stint\xFC"
         "bersicht N\xE4"
         "chster Gr\xF6\xDF"
         "e",
         "Stint\xFC"
         "bersicht N\xE4"
         "chster Gr\xF6\xDF"
         "e"},
        {u"ÄÖÜ äöü ß", "\xC4\xD6\xDC \xE4\xF6\xFC \xDF", "\xC4\xD6\xDC \xE4\xF6\xFC \xDF"},
        {u"5 €", "5 \x80", "5 \x80"},
        {u"„Blitz“ – Šimon",
         "\x84"
         "Blitz\x93 \x96 \x8Aimon",
         "\x84"
         "Blitz\x93 \x96 \x8Aimon"},
        {u"Li 中 Wei", "Li &#20013; Wei", "Li ? Wei"},
        {u"😀", "&#128512;", "?"},
        {u"a😀b😀", "a&#128512;b&#128512;", "a?b?"},
        {u"Łukasz €", "&#321;ukasz \x80", "?ukasz \x80"},
        {u"x\xD800y", "x&#65533;y", "x?y"},
        {u"x\xDC00", "x&#65533;", "x?"},
        {u"end\xD83D", "end&#65533;", "end?"},
        {u"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(encodeWindows1252(c.text, Unmappable::NumericReference), c.reference);
        EXPECT_EQ(encodeWindows1252(c.text, Unmappable::QuestionMark), c.question);
    }
    // Appending keeps what the buffer holds.
    QByteArray buffer("<td>");
    appendWindows1252(buffer, u"Jörg 中", Unmappable::NumericReference);
    EXPECT_EQ(buffer, QByteArray("<td>J\xF6rg &#20013;"));
}

// The bytes written without the converter must be the converter's own: compare every character
// up to U+02FF with what the converter makes of the whole run at once.
TEST(Windows1252, StraightBytesAgreeWithTheConverter) {
    QString all;
    for (char16_t c = 0; c < 0x300; ++c)
        all.append(QChar(c));
    QStringEncoder reference("windows-1252");
    ASSERT_TRUE(reference.isValid());
    const QByteArray expected = reference.encode(all);
    ASSERT_EQ(expected.size(), all.size());
    const QByteArray ours = encodeWindows1252(all, Unmappable::QuestionMark);
    ASSERT_EQ(ours.size(), all.size());
    for (int c = 0; c < all.size(); ++c) {
        const char want = (expected[c] == '\x1A' && c != 0x1A) ? '?' : expected[c];
        EXPECT_EQ(ours[c], want) << "U+" << std::hex << c;
    }
}

// Long texts are copied many characters at a time: every kind of character that is not its own
// byte, at every place of a text longer than such a step, and twice in a row, must come out as
// it does on its own.
TEST(Windows1252, EveryPlaceInALongTextAgreesWithTheCharacterAlone) {
    const QString others[] = {QStringLiteral("€"),   QStringLiteral("中"), QString(QChar(0x81)),
                              QString(QChar(0x9F)),  QStringLiteral("😀"),  QString(QChar(0xD800)),
                              QString(QChar(0xDC00))};
    const QString plain = QStringLiteral("Stintübersicht Nächster Größe, Jörg Weiß 0123456789");
    for (const Unmappable mode : {Unmappable::NumericReference, Unmappable::QuestionMark}) {
        for (const QString& other : others) {
            const QByteArray alone = encodeWindows1252(other, mode);
            for (qsizetype at = 0; at <= plain.size(); ++at) {
                for (const int times : {1, 2}) {
                    QString text = plain;
                    QByteArray want = encodeWindows1252(plain.first(at), mode);
                    for (int k = 0; k < times; ++k) {
                        text.insert(at, other);
                        want += alone;
                    }
                    want += encodeWindows1252(plain.sliced(at), mode);
                    ASSERT_EQ(encodeWindows1252(text, mode), want) << "at " << at << " times " << times;
                }
            }
        }
    }
}

} // namespace
