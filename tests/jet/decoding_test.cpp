// Text, numeric and long-value decoding on hand-made bytes, and the header RC4.

#include "jet/byte_view.h"
#include "jet/long_value.h"
#include "jet/page_source.h"
#include "jet/rc4.h"
#include "jet/row_decoder.h"
#include "jet/text_codec.h"

#include <gtest/gtest.h>
#include <map>

using namespace korax::jet;

namespace {

// Feeds small byte strings, written as hex or built here, to the text, decimal, RC4 and long-value
// decoders and compares the results with known answers. The long-value tests also need pages to
// follow pointers into: Pages serves them from memory, while memoHeader and ptr build the field
// headers and links that lead there.
ByteView view(const QByteArray& b) {
    return ByteView(b);
}

// FF FE at the start selects the compressed form with one byte per character, so 4c617566 is
// "Lauf". Without it the text is little-endian two-byte units, and 5300 is "S".
TEST(Text, Jet4PlainCompressedAndMixed) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    } const cases[] = {
        {"UCS-2", QByteArray::fromHex("53007000fc007200"), QStringLiteral("Spür")},
        {"compressed", QByteArray::fromHex("fffe4c617566"), QStringLiteral("Lauf")},
        // "A", switch, U+041C as two bytes, switch back, "B".
        {"compressed, 00 switches to two bytes and back", QByteArray::fromHex("fffe41001c040042"),
         QStringLiteral("A\u041CB")},
        {"empty", QByteArray(), QString()},
        {"odd trailing byte dropped", QByteArray::fromHex("410042"), QStringLiteral("A")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeJet4Text(view(c.bytes)), c.text) << c.what;
}

TEST(Text, Jet3Windows1252) {
    const TextCodec codec(3, 1252);
    EXPECT_EQ(codec.decode(view(QByteArray::fromHex("80e4dcdf"))), QStringLiteral("€äÜß"));
    // Windows-1252 assigns no character to 0x81, which must come through as U+0081 and not be
    // lost; 0x93 is the opening quotation mark U+201C.
    EXPECT_EQ(codec.decode(view(QByteArray::fromHex("8193"))), QString(QChar(0x81)) + QChar(0x201C));
}

// A sign byte is followed by four 32-bit words, each little-endian: 39300000 is 0x3039 or 12345,
// and with scale 4 and sign 80 gives -1.2345. Zero drops its sign but keeps its decimals. The last
// case has 39 digits, more than a double could carry.
TEST(Decimal, ExactTextWithScale) {
    struct Case {
        const char* hex;
        int scale;
        const char* text;
    } cases[] = {
        {"00"
         "00000000"
         "00000000"
         "00000000"
         "04000000",
         0, "4"},
        {"80"
         "00000000"
         "00000000"
         "00000000"
         "01000000",
         0, "-1"},
        {"80"
         "00000000"
         "00000000"
         "00000000"
         "39300000",
         4, "-1.2345"},
        {"00"
         "00000000"
         "00000000"
         "00000000"
         "05000000",
         3, "0.005"},
        {"80"
         "00000000"
         "00000000"
         "00000000"
         "00000000",
         2, "0.00"},
        // 2^32 + 1: the words are most significant first.
        {"00"
         "00000000"
         "00000000"
         "01000000"
         "01000000",
         0, "4294967297"},
        {"00"
         "ffffffff"
         "ffffffff"
         "ffffffff"
         "ffffffff",
         0, "340282366920938463463374607431768211455"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimalText(view(QByteArray::fromHex(c.hex)), c.scale).toStdString(), c.text) << c.hex;
}

TEST(Rc4, KnownVectorAndInverse) {
    // The classic test vector: key "Key", plaintext "Plaintext".
    QByteArray data("Plaintext");
    const std::uint8_t key[] = {'K', 'e', 'y'};
    rc4Apply(key, 3, reinterpret_cast<std::uint8_t*>(data.data()), std::size_t(data.size()));
    EXPECT_EQ(data.toHex(), QByteArray("bbf316e8d940af0ad3"));
    // RC4 XORs the data with a key stream, so the same call undoes the first one, provided each
    // call starts again from the key.
    rc4Apply(key, 3, reinterpret_cast<std::uint8_t*>(data.data()), std::size_t(data.size()));
    EXPECT_EQ(data, QByteArray("Plaintext"));
}

// A long-value page source over hand-made Jet 4 pages.
class Pages : public PageSource {
public:
    std::map<std::uint32_t, QByteArray> pages;
    // Throws for an unknown number, which is what the missing-page case below depends on.
    ByteView page(std::uint32_t n) const override {
        const auto it = pages.find(n);
        if (it == pages.end())
            throw FormatError{"no such page"};
        return ByteView(it->second);
    }
    // A data page holding the given rows (row 0 at the page end).
    void add(std::uint32_t n, const QVector<QByteArray>& rows) {
        QByteArray p(4096, '\0');
        p[0] = 0x01;
        p[1] = 0x01;
        p[4] = 'L', p[5] = 'V', p[6] = 'A', p[7] = 'L';
        // Only the low byte of the count is written, so a page can take at most 255 rows.
        p[12] = char(rows.size());
        int end = 4096;
        // Rows are packed downwards from the page end, and each ends where the one before it
        // starts. A first row of 16 bytes starts at 4080, or 0x0FF0, and is stored as F0 0F.
        for (int i = 0; i < rows.size(); ++i) {
            const int start = end - int(rows[i].size());
            p.replace(start, rows[i].size(), rows[i]);
            p[14 + 2 * i] = char(start & 0xFF);
            p[15 + 2 * i] = char(start >> 8);
            end = start;
        }
        pages[n] = p;
    }
};

// Builds the 12-byte field header, little-endian: length with flags, pointer, and four bytes left
// zero. Page 7, row 1 gives 0x701, stored as 01 07 00 00.
QByteArray memoHeader(std::uint32_t lengthAndFlags, std::uint32_t page, int row) {
    QByteArray h(12, '\0');
    for (int i = 0; i < 4; ++i)
        h[i] = char(lengthAndFlags >> (8 * i));
    const std::uint32_t ptr = (page << 8) | std::uint32_t(row);
    for (int i = 0; i < 4; ++i)
        h[4 + i] = char(ptr >> (8 * i));
    return h;
}

// Cuts the pointer out of a header, since a chained row starts with the same four bytes. ptr(0, 0)
// is all zero and ends a chain.
QByteArray ptr(std::uint32_t page, int row) {
    return memoHeader(0, page, row).mid(4, 4);
}

TEST(LongValue, InlineSingleRowAndChain) {
    Pages pages;
    pages.add(7, {QByteArray("single row value"), ptr(8, 0) + QByteArray("first ")});
    pages.add(8, {ptr(0, 0) + QByteArray("second")});
    const JetFormat& f = JetFormat::jet4();
    // 0x80000000 says that the data follows the header, 0x40000000 that it is one whole row; with
    // neither flag the rows form a chain.
    EXPECT_EQ(readLongValue(view(memoHeader(0x80000000u | 3, 0, 0) + "abc"), f, pages), QByteArray("abc"));
    // The stored row is 16 bytes long, and the length in the header cuts it to 6.
    EXPECT_EQ(readLongValue(view(memoHeader(0x40000000u | 6, 7, 0)), f, pages), QByteArray("single"));
    EXPECT_EQ(readLongValue(view(memoHeader(12, 7, 1)), f, pages), QByteArray("first second"));
}

TEST(LongValue, DamageIsReportedNotFollowed) {
    Pages pages;
    pages.add(7, {ptr(7, 0) + QByteArray("loop")}); // points at itself
    const JetFormat& f = JetFormat::jet4();
    const struct {
        // The cycle yields 4 bytes a round, so the 100 bytes asked for would be complete after 25
        // rounds. The length alone would thus hide the damage, and the reader has to notice the
        // repeated row.
        const char* what;
        QByteArray field;
    } cases[] = {
        {"chain in a cycle", memoHeader(100, 7, 0)},
        {"inline longer than the field", memoHeader(0x80000000u | 50, 0, 0) + "abc"},
        {"single row longer than the row", memoHeader(0x40000000u | 5000, 7, 0)},
        {"pointer to a missing page", memoHeader(0x40000000u | 4, 99, 0)},
        {"row beyond the page's row table", memoHeader(0x40000000u | 4, 7, 5)},
        {"header cut short", QByteArray::fromHex("0300")},
    };
    for (const auto& c : cases)
        EXPECT_THROW(readLongValue(view(c.field), f, pages), FormatError) << c.what;
}

} // namespace
