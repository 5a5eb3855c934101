// The table of what each message box tells (MessageClasses.h) holds only boxes the program still
// shows: each entry is named by a source file (a dictionary key as the source writes it, a literal
// text as a string literal), and no box is classed twice.
#include "MessageClasses.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::test;

namespace {

// The text as a C++ string literal writes it, quotes included.
QByteArray AsLiteral(const QByteArray& text) {
    QByteArray out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

TEST(MessageClasses, EveryEntryIsUsedBySource) {
    QByteArray source;
    QDirIterator it(QStringLiteral(TERVO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        source += file.readAll();
    }
    ASSERT_FALSE(source.isEmpty());
    QSet<QByteArray> seen;
    for (const ToldEntry& e : ToldTable()) {
        const QByteArray box(e.box);
        EXPECT_FALSE(seen.contains(box)) << "classed twice: " << e.box;
        seen.insert(box);
        EXPECT_TRUE(source.contains(AsLiteral(box))) << "stale: no source file shows the box " << e.box;
    }
}

// A box the table does not know fails the test that meets it; a known one is classed without a fault.
TEST(MessageClasses, AnUnknownBoxFailsTheTestThatMeetsIt) {
    ShownMessage known;
    known.textKey = QStringLiteral("TxtMsg_046");
    EXPECT_EQ(ToldBy(known), Told::Success);
    ShownMessage literal;
    literal.literal = QStringLiteral("Done!");
    EXPECT_EQ(ToldBy(literal), Told::Success);
    ShownMessage unknown;
    unknown.textKey = QStringLiteral("TxtNoSuchBox_999");
    EXPECT_NONFATAL_FAILURE(ToldBy(unknown), "does not class: \"TxtNoSuchBox_999\"");
}

} // namespace
