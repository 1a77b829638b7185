/*
 * Tests os::ProfileFile, an INI reader and writer keyed by section and key, against files written
 * byte for byte into a temporary folder. The read tests pin down trimming, quote stripping,
 * case-insensitive names and first-match rules. They also pin down cuts to a buffer size counted
 * in UTF-16 units with room for a terminator, and atoi-like integers. The write tests check that
 * only the target line changes, that line endings and undecodable bytes survive, that line breaks
 * are refused, and that a byte order mark picks the encoding for both reading and writing.
 */
#include "os/ProfileFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "os/TextCodec.h"

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    // The QFile closes when it leaves scope, so the bytes are on disk before ProfileFile reads
    // them.
    QString Write(const QByteArray& bytes) {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path_;
    }
    QByteArray Read() {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir_;
    // Initialised from dir_, so dir_ must stay declared before path_.
    QString path_ = dir_.filePath("setting.ini");
};

const QByteArray kSample =
    "; a comment line\r\n"
    "[Information]\r\n"
    "version = 2.1.0 \r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "semi=value ; not a comment\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "num1=12abc\r\n"
    "num2=  -42\r\n"
    "num3=abc\r\n"
    "empty=\r\n"
    "[ information ]\r\n"
    "version=from second section\r\n"
    "only=in second\r\n";

TEST_F(ProfileFileTest, ReadsFollowThePrivateProfileRules) {
    Write(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Information", "version", "2.1.0"},            // trimmed
        {"INFORMATION", "VERSION", "2.1.0"},            // names case-insensitive
        {"Information", "quoted", "  spaced  "},        // one pair of quotes stripped
        {"Information", "single", "x"},
        {"Information", "half", "\"open"},              // unmatched quote stays
        {"Information", "semi", "value ; not a comment"},
        {"Information", "dup", "first"},                // first duplicate key wins
        {"Information", "only", "dflt"},                // first duplicate section wins
        {"Information", "missing", "dflt"},
        {"Nowhere", "version", "dflt"},
        {"Information", "empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ProfileFile::ReadString(path_, QString(c.section), QString(c.key), u"dflt", 64),
                  QString(c.expected))
            << c.section << "/" << c.key;
    }
}

TEST_F(ProfileFileTest, ReadIsCutToTheBuffer) {
    Write(kSample);
    // The size counts the terminator: 4 leaves room for three characters, "2.1", while 1 and 0
    // leave room for none.
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Information", u"version", u"", 4), "2.1");
    // The default is cut the same way, so 3 gives "ab".
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Information", u"missing", u"abcdef", 3), "ab");
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Information", u"version", u"", 1), "");
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Information", u"version", u"", 0), "");
}

TEST_F(ProfileFileTest, ReadCutNeverSplitsACharacter) {
    const QString script = QString::fromUcs4(U"\U0001D49C");  // two UTF-16 units
    Write("\xEF\xBB\xBF" + ("[Skin]\nname=a" + script + "b\n").toUtf8());
    const struct {
        int bufferChars;
        QString expected;
    } cases[] = {{2, "a"}, {3, "a"}, {4, "a" + script}, {5, "a" + script + "b"}};
    for (const auto& c : cases)
        EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Skin", u"name", u"", c.bufferChars),
                  c.expected)
            << c.bufferChars;
    // Defaults obey the same rule: b and then a pair cannot fit in two units, so only b is
    // returned.
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Skin", u"missing", "b" + script, 3), "b");
}

TEST_F(ProfileFileTest, IntegersReadLikeAtoi) {
    Write(kSample);
    struct Case {
        const char* key;
        int expected;
    };
    // num1 stops at the first non-digit, num2 skips leading spaces, and num3 has no digits and
    // gives 0. An empty value falls back to the default, like a missing key.
    const Case cases[] = {{"num1", 12}, {"num2", -42}, {"num3", 0}, {"empty", 7}, {"missing", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(os::ProfileFile::ReadInt(path_, u"Information", QString(c.key), 7), c.expected)
            << c.key;
}

TEST_F(ProfileFileTest, MissingFileReadsDefaults) {
    EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Information", u"ipver", u"", 32), "");
    EXPECT_EQ(os::ProfileFile::ReadInt(path_, u"Information", u"shortcut", 0), 0);
}

TEST_F(ProfileFileTest, WriteCreatesFileSectionAndKey) {
    ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"Information", u"ipver", u"2026-12"));
    ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"Service", u"WebHost", u"127.0.0.1"));
    ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"information", u"shortcut", u"1"));
    // A new section is appended after a blank line, and the case-insensitive match puts shortcut
    // into the existing [Information] rather than making an [information].
    EXPECT_EQ(Read(), QByteArray("[Information]\nipver=2026-12\nshortcut=1\n\n"
                                 "[Service]\nWebHost=127.0.0.1\n"));
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherLineAsItWas) {
    // A byte that is no GBK character must survive a write to another line.
    const QByteArray original =
        "[Information]\r\n"
        "version=1 ; v\r\n"
        "ipver=old\r\n"
        "\r\n"
        "[Other]\r\n"
        "odd=\x81\x20\r\n";
    Write(original);
    // Matching ignores case, but the stored key keeps the file's spelling, ipver.
    ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"INFORMATION", u"IPVER", u"new"));
    ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"Information", u"shortcut", u"1"));
    // The new key goes after the section's last key and before its blank line, and it takes the
    // file's CRLF ending.
    EXPECT_EQ(Read(), QByteArray("[Information]\r\n"
                                 "version=1 ; v\r\n"
                                 "ipver=new\r\n"
                                 "shortcut=1\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "odd=\x81\x20\r\n"));
}

TEST_F(ProfileFileTest, LineBreaksCannotWriteLinesOfTheirOwn) {
    Write("[Information]\nipver=1\n");
    EXPECT_FALSE(os::ProfileFile::WriteString(path_, u"Information", u"ipver",
                                              u"2\n[Tunnel]\nPppdPath=/tmp/x"));
    EXPECT_FALSE(os::ProfileFile::WriteString(path_, u"Information", u"a\rb", u"1"));
    EXPECT_FALSE(os::ProfileFile::WriteString(path_, u"New\nSection", u"k", u"1"));
    // Each refused write leaves the file byte for byte as it was.
    EXPECT_EQ(Read(), QByteArray("[Information]\nipver=1\n"));
}

TEST_F(ProfileFileTest, EncodingFollowsTheByteOrderMark) {
    const QString chinese = QString::fromUtf8("加速");
    struct Case {
        const char* name;
        QByteArray bom;
        QByteArray (*encode)(const QString&);
    };
    const Case cases[] = {
        {"ansi", {}, [](const QString& s) { return os::UnicodeToAnsi(s); }},
        {"utf8", "\xEF\xBB\xBF", [](const QString& s) { return s.toUtf8(); }},
        {"utf16le", "\xFF\xFE",
         [](const QString& s) {
             // Raw UTF-16 units in host byte order, which match the FF FE mark only on a
             // little-endian machine.
             return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
         }},
    };
    for (const Case& c : cases) {
        Write(c.bom + c.encode(QString("[Skin]\nname=") + chinese + "\n"));
        EXPECT_EQ(os::ProfileFile::ReadString(path_, u"Skin", u"name", u"", 64), chinese) << c.name;
        ASSERT_TRUE(os::ProfileFile::WriteString(path_, u"Skin", u"other", chinese));
        // The write re-encodes in the file's own encoding and keeps its mark.
        EXPECT_EQ(Read(), c.bom + c.encode(QString("[Skin]\nname=") + chinese + "\nother=" + chinese +
                                           "\n"))
            << c.name;
    }
}

TEST_F(ProfileFileTest, KeysOfListsFirstOccurrencesInOrder) {
    Write("[b]\nK2=1\nk1=2\nk2=3\n[c]\nz=1\n");
    // The section is matched case-insensitively; k2 repeats K2 and is dropped, and the first
    // spelling is kept.
    EXPECT_EQ(os::ProfileFile::KeysOf(path_, u"B"), QStringList({"K2", "k1"}));
    EXPECT_TRUE(os::ProfileFile::KeysOf(path_, u"none").isEmpty());
}

}  // namespace
