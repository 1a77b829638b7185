// user.dat: the recent games and the last-used node, scrambled.
// Input: one mode byte, then
//   even: the file's bytes as stored, read;
//   odd:  four parts separated by 0xFF (UTF-8): the current game, the game box items one a
//         line, the node address and the node name; written, then read back.

#include <QFile>
#include <QStringList>

#include "FuzzSupport.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"
#include "tunnel/UserFile.h"

namespace {

void CheckFields(const UserFileContent& content) {
    QStringList fields = content.recentGames;
    fields << content.lastNodeAddress << content.lastNodeName;
    for (const QString& field : fields)
        FUZZ_CHECK(field.size() <= kUserFieldMaxChars && !field.contains(u';') && !field.contains(u'#'),
                   QStringLiteral("field %1").arg(Shown(field)));
}

// A field that the file keeps as it is: it fits its byte limit and the read's 49 characters,
// holds no separator, and neither it nor its scrambled form holds a zero byte.
bool Plain(const QString& text, qsizetype maxBytes) {
    const QByteArray bytes = os::UnicodeToAnsi(text);
    return os::AnsiToUnicode(bytes) == text && bytes.size() <= maxBytes &&
           text.size() <= kUserFieldMaxChars && !bytes.contains(';') && !bytes.contains('#') &&
           !bytes.contains('\0') && !bytes.contains(char(kFileScrambleByte));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzWorkDir();
    const QString fileName = QStringLiteral("user.dat");
    if (data[0] % 2 == 0) {
        const QByteArrayView stored(data + 1, static_cast<qsizetype>(size - 1));
        WriteWholeFile(fileName, stored);
        QByteArray text = stored.first(std::min<qsizetype>(stored.size(), 2000)).toByteArray();
        ScrambleBytes(text);
        const std::optional<UserFileContent> read = ReadUserFile();
        FUZZ_CHECK(read.has_value() && *read == ParseUserFileText(text),
                   QStringLiteral("the file read differs from its unscrambled text"));
        CheckFields(*read);
        return 0;
    }

    const std::vector<QByteArray> parts = SplitInput(data + 1, size - 1, 4);
    const QString current = QString::fromUtf8(parts[0]);
    const QStringList items = QString::fromUtf8(parts[1]).split(u'\n');
    const QString address = QString::fromUtf8(parts[2]);
    const QString name = QString::fromUtf8(parts[3]);

    const QByteArray text = BuildUserFileText(current, items, address, name);
    FUZZ_CHECK(text.size() <= kUserFileMaxBytes, QStringLiteral("%1 bytes of text").arg(text.size()));
    // A cut, of a field or of the whole text, falls between two characters.
    QStringList inputs = items;
    inputs << current << address << name;
    bool encodable = true;
    for (const QString& input : inputs)
        encodable = encodable && os::AnsiToUnicode(os::UnicodeToAnsi(input)) == input;
    if (encodable)
        FUZZ_CHECK(!os::AnsiToUnicode(text).contains(QChar(0xFFFD)),
                   QStringLiteral("the text %1 holds half a character").arg(Shown(text)));

    QFile::remove(fileName);
    WriteUserFile(current, items, address, name);
    const std::optional<UserFileContent> read = ReadUserFile();
    FUZZ_CHECK(read.has_value(), QStringLiteral("user.dat was not written"));
    CheckFields(*read);

    QStringList expectedGames{current};
    for (qsizetype i = 0; i < items.size() && i < kUserFileMaxOtherGames; ++i)
        if (items[i] != current) expectedGames << items[i];
    bool plain = Plain(address, kUserNodeAddressMaxBytes) && Plain(name, kUserNodeNameMaxBytes);
    for (const QString& game : expectedGames) plain = plain && Plain(game, kUserGameMaxBytes);
    if (!plain) return 0;
    qsizetype wholeBytes = 1 + os::UnicodeToAnsi(address).size() + 1 + os::UnicodeToAnsi(name).size() + 1;
    for (const QString& game : expectedGames) wholeBytes += os::UnicodeToAnsi(game).size() + 1;
    if (wholeBytes > kUserFileMaxBytes) {
        // Too long: recent games are dropped, never the current game or the node.
        qsizetype next = 0;
        for (const QString& game : read->recentGames) {
            while (next < expectedGames.size() && expectedGames[next] != game) ++next;
            FUZZ_CHECK(next < expectedGames.size(), QStringLiteral("%1 read back, never written").arg(Shown(game)));
            ++next;
        }
        FUZZ_CHECK(!read->recentGames.isEmpty() && read->recentGames.first() == current &&
                       read->lastNodeAddress == address && read->lastNodeName == name,
                   QStringLiteral("a long text lost the current game or the node"));
        return 0;
    }
    const UserFileContent expected{expectedGames, address, name};
    FUZZ_CHECK(*read == expected,
               QStringLiteral("written %1 # %2 ; %3, read %4 # %5 ; %6")
                   .arg(Shown(expectedGames.join(u';')), Shown(address), Shown(name),
                        Shown(read->recentGames.join(u';')), Shown(read->lastNodeAddress),
                        Shown(read->lastNodeName)));
    return 0;
}
