/*
 * Tests how DownloadUpdater fetches update.exe from a local dev service, saves it in the program
 * directory and starts it only when its trailer verifies against the UpdaterPublicKey setting. The
 * fixture starts the service, points the client at it and stores the test key's public half.
 * RecordingMessageBox captures every notice so tests can count them. A refusal is recognised by
 * the saved file's size, its 0600 mode and the absence of the mark the script writes. Further
 * tests cover weak and non-canonical keys, the signature scalar's range, a file swapped in through
 * inotify, and the signing tool.
 */
#include "service/Updater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Settings.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/FileMode.h"
#include "service/DevServiceProcess.h"
#include "service/UpdateSignature.h"

namespace {

// A key pair made for these tests only.
const QByteArray kTestPrivateKey =
    KeyFromHex(u"4c61726b7761792074657374206b6579206f6e6c792c206e6f74207368697073");
// A second key gives a well-formed signature that must still fail against the configured public
// key.
const QByteArray kOtherPrivateKey =
    KeyFromHex(u"0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");

// The updater leaves a mark in its working directory, the program directory, when it runs.
const QByteArray kUpdaterScript = "#!/bin/sh\necho ran > update.exe.ran\nexit 0\n";

// Encodings of the eight points of small order (each y with either sign where that is a
// point), and encodings of y at or above the field prime 2^255 - 19.
const char* const kWeakKeys[] = {
    "0000000000000000000000000000000000000000000000000000000000000000",  // order 4
    "0000000000000000000000000000000000000000000000000000000000000080",  // order 4
    "0100000000000000000000000000000000000000000000000000000000000000",  // the identity
    "0100000000000000000000000000000000000000000000000000000000000080",  // identity, sign bit set
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // order 2
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // order 2, sign bit set
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",  // order 8
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",  // order 8
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",  // order 8
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",  // order 8
    "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p, read as 0
    "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p + 1, read as 1
    "efffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p + 2
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // y = 2^255 - 1
};
// The four encodings of y at or above p are never used as forged trailer points; they appear only
// as configured keys.
constexpr int kSmallOrderEncodings = 10;  // the first ten above

// A trailer of a small-order point and a zero scalar: no private key goes into it.
QByteArray Forged(const QByteArray& file, const QByteArray& point) {
    // The forged trailer is the tag, 32 bytes in the R position and an S of zero. With S = 0 the
    // Ed25519 equation only needs R + [k]A to be the identity, which a small-order R and a
    // small-order A can give.
    return file + kUpdateSignatureTag.toByteArray() + point + QByteArray(32, '\0');
}

// The started updater writes its mark after DownloadUpdater has returned, so this polls every 20
// ms and returns false once the deadline passes without the file.
bool WaitForFile(const QString& path, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > milliseconds) return false;
        QThread::msleep(20);
    }
    return true;
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dev service must be up before the client is pointed at it.
        ASSERT_TRUE(service_.IsRunning());
        service_.UseForService();
        // The key is stored as hex, the same form PublicKeyFromHex parses.
        WriteSetting(u"Service", u"UpdaterPublicKey",
                     QString::fromLatin1(PublicKeyOf(kTestPrivateKey).toHex()));
    }
    QString Target() const { return dir_.FilePath("update.exe"); }
    QString Mark() const { return Target() + ".ran"; }

    // The updater was saved but refused: not executable, not run.
    void ExpectSavedButRefused(qsizetype size) {
        EXPECT_EQ(QFileInfo(Target()).size(), size);
        EXPECT_EQ(os::FileModeBits(Target()), 0600);
        // Gives a wrongly started updater time to leave its mark before its absence is checked.
        QThread::msleep(200);
        EXPECT_FALSE(QFile::exists(Mark()));
    }

    TempProgramDir dir_;
    DevServiceProcess service_;
    RecordingMessageBox boxes_;
};

// A success still shows exactly two boxes: the saved path with no icon, then the download URL with
// the error icon. The saved copy stays 0600, yet the script's mark appears, so what runs is not
// that file.
TEST_F(UpdaterTest, SignedUpdaterIsStartedAfterTwoNotices) {
    service_.WriteDataFile("update.exe", SignUpdate(kUpdaterScript, kTestPrivateKey));
    EXPECT_EQ(DownloadUpdater(), 1);
    const auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Target());
    EXPECT_EQ(boxes[0].icon, MsgIcon::None);
    EXPECT_EQ(boxes[1].text, service_.Url("/iplistwy/update.exe"));
    EXPECT_EQ(boxes[1].icon, MsgIcon::Error);
    EXPECT_EQ(os::FileModeBits(Target()), 0600);  // the saved copy is never what runs
    EXPECT_TRUE(WaitForFile(Mark(), 10000));
}

// Swaps its own file in for update.exe the moment the client has saved it, or the moment
// the client has read or changed the saved copy (between a check of the file and its
// start). Runs on its own thread, outside the client's code, as another process writing the
// program directory would.
class UpdaterSwapper {
public:
    // AfterSave swaps on the first event on update.exe, including the client's own move into
    // place. AfterLook ignores foreign moves and waits for a close or attribute change by the
    // client.
    enum Moment { AfterSave, AfterLook };
    UpdaterSwapper(const QString& directory, QByteArray replacement, Moment moment)
        : directory_(QFile::encodeName(directory)),
          replacement_(std::move(replacement)),
          moment_(moment) {
        // The watch is on the directory rather than the file, so it survives renames that replace
        // update.exe. Non-blocking means a read after poll never stalls.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watch_ = inotify_add_watch(fd_, directory_.constData(),
                                   IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO);
        // The thread starts last, only after fd_ and watch_ hold their final values.
        thread_ = std::thread([this] { Run(); });
    }
    // stop_ is checked once per poll round of at most 50 ms, so join waits about that long plus
    // any swap in progress.
    ~UpdaterSwapper() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Watching() const { return fd_ >= 0 && watch_ >= 0; }
    int Swaps() const { return swaps_; }

private:
    // Writes the replacement to swap.tmp, makes it executable and renames it over update.exe, so
    // the path changes in a single directory operation. swaps_ rises only when the rename
    // succeeds.
    void SwapIn() {
        const QByteArray staged = directory_ + "/swap.tmp";
        QFile file(QFile::decodeName(staged));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        file.write(replacement_);
        file.close();
        ::chmod(staged.constData(), 0755);
        if (::rename(staged.constData(), (directory_ + "/update.exe").constData()) == 0) ++swaps_;
    }
    void Run() {
        // Aligned so the events read into it can be cast in place.
        alignas(inotify_event) char buffer[4096];
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            // The timeout lets the loop see stop_ even when no events arrive.
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            bool swap = false;
            // Each record is the fixed header plus len name bytes. Records with no name are about
            // the directory itself and are skipped.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::strcmp(event->name, "update.exe") != 0) continue;
                // Its own rename shows as a move; every other event on the file is the client's.
                if (event->mask & IN_MOVED_TO) {
                    // ownMoves_ is read and written only on this thread, so it is a plain int.
                    if (ownMoves_ > 0) {
                        --ownMoves_;
                        continue;
                    }
                    if (moment_ == AfterLook) continue;  // wait for the client to look
                }
                // Several matching events in one read lead to a single swap.
                swap = true;
            }
            if (swap) {
                // Counted before SwapIn, so the IN_MOVED_TO its rename produces is skipped when it
                // is read.
                ++ownMoves_;
                SwapIn();
            }
        }
    }

    QByteArray directory_;
    QByteArray replacement_;
    Moment moment_;
    int fd_ = -1;
    int watch_ = -1;
    int ownMoves_ = 0;
    std::atomic<int> swaps_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// For each moment, five rounds give the race several chances. Every round must see the signed
// updater's mark. After both moments the unsigned script's own mark must be absent, so the test
// passes only if the started process never comes from the file that sits at update.exe after the
// check.
TEST_F(UpdaterTest, SwappedFileIsNeverStarted) {
    const QByteArray unsignedUpdater = "#!/bin/sh\necho swapped > swapped.ran\nexit 0\n";
    service_.WriteDataFile("update.exe", SignUpdate(kUpdaterScript, kTestPrivateKey));
    for (const auto moment : {UpdaterSwapper::AfterSave, UpdaterSwapper::AfterLook}) {
        SCOPED_TRACE(moment == UpdaterSwapper::AfterSave ? "after save" : "after look");
        UpdaterSwapper swapper(dir_.Path(), unsignedUpdater, moment);
        ASSERT_TRUE(swapper.Watching());
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            // Removing the mark makes the wait check this round's run, not an earlier one.
            QFile::remove(Mark());
            EXPECT_EQ(DownloadUpdater(), 1);
            EXPECT_TRUE(WaitForFile(Mark(), 10000)) << "the signed updater did not run";
        }
        // Gives a late start of the swapped script time to write swapped.ran.
        QThread::msleep(300);
        EXPECT_FALSE(QFile::exists(dir_.FilePath("swapped.ran")))
            << "the swapped-in file was started (" << swapper.Swaps() << " swaps)";
    }
}

// The older file has owner and other execute bits; the unsigned download that replaces it ends at
// 0600, so that mode is not carried over.
TEST_F(UpdaterTest, ReplacesAnOlderRunnableFileWithoutKeepingItsMode) {
    dir_.WriteFile("update.exe", "old");
    ASSERT_TRUE(QFile::setPermissions(
        Target(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
    service_.WriteDataFile("update.exe", kUpdaterScript);
    EXPECT_EQ(DownloadUpdater(), 0);
    ExpectSavedButRefused(kUpdaterScript.size());
}

TEST_F(UpdaterTest, BadSignaturesAreRefused) {
    QByteArray tampered = SignUpdate(kUpdaterScript, kTestPrivateKey);
    tampered[12] = 'X';
    QByteArray badTag = SignUpdate(kUpdaterScript, kTestPrivateKey);
    // The trailer starts right after the body, so this index is the first tag byte.
    badTag[kUpdaterScript.size()] = 'X';
    // "trailer only" is one byte shorter than the trailer of an empty signed file, so the file
    // cannot hold a full trailer.
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"unsigned", kUpdaterScript},
        {"tampered", tampered},
        {"tag changed", badTag},
        {"signed with another key", SignUpdate(kUpdaterScript, kOtherPrivateKey)},
        {"trailer only", SignUpdate("", kTestPrivateKey).right(kUpdateTrailerBytes - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service_.WriteDataFile("update.exe", c.file);
        EXPECT_EQ(DownloadUpdater(), 0);
        ExpectSavedButRefused(c.file.size());
    }
    // A refusal adds no third error box, only the two notices each download shows.
    EXPECT_EQ(boxes_.Boxes().size(), 2 * std::size(cases));  // only the two notices each
}

TEST_F(UpdaterTest, OversizedUpdaterIsCutAndRefused) {
    // The saved file is cut at 204799 bytes, which drops the trailer at the end, so verification
    // fails.
    const QByteArray big = SignUpdate(kUpdaterScript + QByteArray(250000, '#'), kTestPrivateKey);
    service_.WriteDataFile("update.exe", big);
    EXPECT_EQ(DownloadUpdater(), 0);
    ExpectSavedButRefused(204799);
}

TEST_F(UpdaterTest, NoPublicKeyTrustsNothing) {
    // Covers an empty key, a too-short key, and 64 characters of the right length that are not
    // hex.
    for (const QString& key : {QString(), QStringLiteral("abcd"), QString(64, u'z')}) {
        WriteSetting(u"Service", u"UpdaterPublicKey", key);
        service_.WriteDataFile("update.exe", SignUpdate(kUpdaterScript, kTestPrivateKey));
        EXPECT_EQ(DownloadUpdater(), 0);
        // The signed file is saved whole, body plus the full trailer.
        ExpectSavedButRefused(kUpdaterScript.size() + kUpdateTrailerBytes);
    }
}

// A configured key of zeros or the identity would let anyone sign: it trusts nothing.
TEST_F(UpdaterTest, WeakPublicKeyTrustsNoForgedUpdater) {
    // Each configured weak key, the all-zero encoding and the identity, is tried against every
    // small-order trailer point.
    for (const char* weak : {kWeakKeys[0], kWeakKeys[2]}) {
        SCOPED_TRACE(weak);
        WriteSetting(u"Service", u"UpdaterPublicKey", QString::fromLatin1(weak));
        for (int r = 0; r < kSmallOrderEncodings; ++r) {
            const QByteArray forged =
                Forged(kUpdaterScript, KeyFromHex(QString::fromLatin1(kWeakKeys[r])));
            service_.WriteDataFile("update.exe", forged);
            EXPECT_EQ(DownloadUpdater(), 0) << "trailer point " << kWeakKeys[r];
            ExpectSavedButRefused(forged.size());
        }
    }
}

// Each suffix redirects the download path on the service. An empty reply and oversized headers add
// a third box with the download-failed text. A 404 page is saved and then fails verification, so
// it shows only the two notices.
TEST_F(UpdaterTest, FailuresShowTheirMessage) {
    struct Case {
        const char* webHostSuffix;
        QString box;
    };
    const QString downloadFailed = QStringLiteral("下载数据失败.");
    const Case cases[] = {
        {"/fault/empty", downloadFailed},
        {"/fault/big-headers", downloadFailed},
        {"/no-updater-here/x", QString()},  // a 404 page is a body: saved, then refused
    };
    service_.WriteDataFile("update.exe", SignUpdate(kUpdaterScript, kTestPrivateKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.webHostSuffix);
        WriteSetting(u"Service", u"WebHost",
                     service_.HostAndPort() + QLatin1String(c.webHostSuffix));
        const std::size_t before = boxes_.Boxes().size();
        EXPECT_EQ(DownloadUpdater(), 0);
        const auto boxes = boxes_.Boxes();
        ASSERT_EQ(boxes.size(), before + (c.box.isEmpty() ? 2 : 3));
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.back().text, c.box);
            EXPECT_EQ(boxes.back().icon, MsgIcon::Error);
        }
    }
}

TEST_F(UpdaterTest, TargetThatCannotBeCreated) {
    // A directory already named update.exe makes creating the target fail, giving a third box with
    // the file-create error text.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("update.exe"));
    service_.WriteDataFile("update.exe", SignUpdate(kUpdaterScript, kTestPrivateKey));
    EXPECT_EQ(DownloadUpdater(), 0);
    ASSERT_EQ(boxes_.Texts().size(), 3u);
    EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("无法建立文件."));
}

TEST(UpdaterUnreachable, RefusedServiceIsADownloadAddressError) {
    TempProgramDir dir;
    // With connections refused, the third box carries the download-address error instead of the
    // download-failed text, and no file is created.
    DevServiceProcess refusing({"--fault", "refuse"});
    refusing.UseForService();
    RecordingMessageBox boxes;
    EXPECT_EQ(DownloadUpdater(), 0);
    ASSERT_EQ(boxes.Texts().size(), 3u);
    EXPECT_EQ(boxes.Texts()[2], QStringLiteral("下载网址出错."));
    EXPECT_FALSE(QFile::exists(dir.FilePath("update.exe")));
}

// Every entry in kWeakKeys is rejected by PublicKeyFromHex. KeyFromHex still yields full-length
// raw bytes, so IsSignedUpdate is also checked directly: a genuine signature and every forged
// trailer fail against each of them.
TEST(UpdateSignature, WeakAndNonCanonicalKeysAreRefusedWhenRead) {
    for (const char* hex : kWeakKeys) {
        SCOPED_TRACE(hex);
        EXPECT_TRUE(PublicKeyFromHex(QString::fromLatin1(hex)).isEmpty());
        const QByteArray key = KeyFromHex(QString::fromLatin1(hex));
        ASSERT_EQ(key.size(), kEd25519KeyBytes);
        EXPECT_FALSE(IsSignedUpdate(SignUpdate(kUpdaterScript, kTestPrivateKey), key));
        // No forged trailer verifies against it, whichever small-order point it carries.
        for (int r = 0; r < kSmallOrderEncodings; ++r)
            EXPECT_FALSE(IsSignedUpdate(
                Forged(kUpdaterScript, KeyFromHex(QString::fromLatin1(kWeakKeys[r]))), key))
                << "trailer point " << kWeakKeys[r];
    }
    const QByteArray good = PublicKeyOf(kTestPrivateKey);
    EXPECT_EQ(PublicKeyFromHex(QString::fromLatin1(good.toHex())), good);
    // Surrounding spaces and uppercase hex are accepted.
    EXPECT_EQ(PublicKeyFromHex(QString::fromLatin1(" " + good.toHex().toUpper() + " ")), good);
    EXPECT_TRUE(PublicKeyFromHex(u"").isEmpty());
    EXPECT_TRUE(PublicKeyFromHex(u"abcd").isEmpty());
}

// S and S + L satisfy the same equation; only S < L is a signature.
TEST(UpdateSignature, SignatureScalarMustBeBelowTheGroupOrder) {
    // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
    const QByteArray order =
        QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    const QByteArray publicKey = PublicKeyOf(kTestPrivateKey);
    const QByteArray signedFile = SignUpdate(kUpdaterScript, kTestPrivateKey);
    ASSERT_TRUE(IsSignedUpdate(signedFile, publicKey));
    // Adds L to the final 32 bytes (S) with a byte-wise little-endian carry, giving S + L.
    QByteArray raised = signedFile;
    const qsizetype s = raised.size() - 32;
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        const unsigned sum =
            uint8_t(raised[s + i]) + uint8_t(order[i]) + carry;  // S < L < 2^253: no overflow
        raised[s + i] = char(sum & 0xFF);
        carry = sum >> 8;
    }
    EXPECT_FALSE(IsSignedUpdate(raised, publicKey));
    // S equal to L is the smallest value out of range.
    QByteArray exactlyOrder = signedFile;
    exactlyOrder.replace(s, 32, order);
    EXPECT_FALSE(IsSignedUpdate(exactlyOrder, publicKey));
}

// keygen writes the private key file with mode 0600 and prints the public key in hex. sign's
// output begins with the original bytes and verifies in-process. The tool's verify exits 0 for the
// signed file and 1 for the unsigned input.
TEST(UpdateSignature, SigningToolSignsWhatTheClientAccepts) {
    QTemporaryDir work;
    const QString keyFile = work.filePath("signing.key");
    const QString input = work.filePath("update.sh");
    const QString output = work.filePath("update.exe");
    QFile plain(input);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(kUpdaterScript);
    plain.close();

    QProcess tool;
    tool.start(LARKWAY_SIGN_TOOL_PATH, {"keygen", keyFile});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0);
    // trimmed removes surrounding whitespace, such as a trailing newline, before the hex is used.
    const QByteArray publicKeyHex = tool.readAllStandardOutput().trimmed();
    EXPECT_EQ(os::FileModeBits(keyFile), 0600);

    tool.start(LARKWAY_SIGN_TOOL_PATH, {"sign", "--key-file", keyFile, input, output});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0);
    QFile signedFile(output);
    ASSERT_TRUE(signedFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = signedFile.readAll();
    EXPECT_TRUE(bytes.startsWith(kUpdaterScript));
    EXPECT_TRUE(IsSignedUpdate(bytes, KeyFromHex(QString::fromLatin1(publicKeyHex))));

    tool.start(LARKWAY_SIGN_TOOL_PATH, {"verify", "--public-key", publicKeyHex, output});
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0);
    tool.start(LARKWAY_SIGN_TOOL_PATH, {"verify", "--public-key", publicKeyHex, input});
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 1);
}

// The update.exe shipped with the dev service data must verify against the shipped demo public
// key.
TEST(UpdateSignature, ShippedDemoUpdaterMatchesTheDemoKey) {
    const QDir data(ShippedDevServiceData());
    QFile updater(data.filePath("update.exe"));
    QFile key(data.filePath("demo-updater.pub"));
    ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_TRUE(IsSignedUpdate(updater.readAll(), KeyFromHex(QString::fromLatin1(key.readAll()))));
}

}  // namespace
