/*
 * Tests the two layers used to remember an account. CCryptString is a keyed byte cipher whose
 * output is as long as its input. AccountStore uses it to encipher the name and the password with
 * the passphrase from the settings, keeping them as binary values lkgm1 and lkgm2 of the KeyStore
 * "account". Each fixture test points XDG_CONFIG_HOME at a fresh directory, so the file lands in
 * <dir>/larkway/account. Encrypt is the reference used to predict the stored bytes.
 */
#include "service/AccountStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "os/FileMode.h"
#include "os/KeyStore.h"
#include "service/CryptString.h"

namespace {

const unsigned char* Bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

QByteArray Encrypt(const QByteArray& plain, const QByteArray& passphrase) {
    CCryptString cipher;
    QByteArray out(plain.size(), '\0');
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function that yields a value.
    EXPECT_EQ(cipher.EncryptBytes(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                  Bytes(plain), plain.size(), Bytes(passphrase), passphrase.size()),
              1);
    return out;
}

TEST(CryptString, DerivesTheKeyLikeTheWindowsBaseProvider) {
    EXPECT_EQ(Encrypt("alice", "kelpmarigol").toHex(), "e8dbc57958");
    // The keystream restarts at every call.
    EXPECT_EQ(Encrypt("alice", "kelpmarigol").toHex(), "e8dbc57958");
    EXPECT_NE(Encrypt("alice", "another"), Encrypt("alice", "kelpmarigol"));
}

TEST(CryptString, DecryptsAndCutsToTheOutput) {
    CCryptString cipher;
    const QByteArray sealed = QByteArray::fromHex("e8dbc57958");
    unsigned char out[3] = {};
    // The output buffer holds only 3 of the 5 bytes; the call still succeeds and writes just those
    // 3.
    EXPECT_EQ(cipher.DecryptBytes(out, sizeof out, Bytes(sealed), sealed.size(),
                                  Bytes("kelpmarigol"), 11),
              1);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 3), "ali");
}

TEST(CryptString, RefusesWhatDoesNotFit) {
    CCryptString cipher;
    const QByteArray big(8001, 'x');
    QByteArray out(big.size(), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // An input of 8000 bytes is accepted and 8001 is refused with 0. A negative length or a null
    // output is also refused.
    EXPECT_EQ(cipher.DecryptBytes(o, out.size(), Bytes(big), 8000, Bytes("k"), 1), 1);
    EXPECT_EQ(cipher.DecryptBytes(o, out.size(), Bytes(big), 8001, Bytes("k"), 1), 0);
    EXPECT_EQ(cipher.EncryptBytes(o, out.size(), Bytes(big), -1, Bytes("k"), 1), 0);
    EXPECT_EQ(cipher.EncryptBytes(nullptr, 5, Bytes(big), 5, Bytes("k"), 1), 0);
}

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous_); }

    // The file path KeyStore is expected to use under the redirected XDG_CONFIG_HOME.
    QString StorePath() const { return config_.path() + "/larkway/account"; }
    std::optional<os::KeyValue> Stored(const char* name) const {
        return os::KeyStore("account").Read(name);
    }
    void WriteStoreFile(const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(config_.path() + "/larkway"));
        QFile file(StorePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Provides setting.ini with the default passphrase.
    TempProgramDir dir_;  // setting.ini with the default passphrase
    QTemporaryDir config_;
    QByteArray previous_;
};

TEST_F(AccountStoreTest, FiveLettersAreStoredAsFiveOtherBytesAndReadBack) {
    AccountStore::Save("alice", "pw");
    const auto name = Stored("lkgm1");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, os::KeyValueType::Binary);
    // Five input bytes give five stored bytes, matching Encrypt with the default passphrase.
    EXPECT_EQ(name->data.toHex(), "e8dbc57958");
    const RememberedAccount loaded = AccountStore::Load();
    EXPECT_EQ(loaded.userName, "alice");
    EXPECT_EQ(loaded.password, "pw");
}

TEST_F(AccountStoreTest, FileIsPrivateToItsOwner) {
    AccountStore::Save("alice", "pw");
    EXPECT_EQ(os::FileModeBits(StorePath()), 0600);
    EXPECT_EQ(os::FileModeBits(config_.path() + "/larkway"), 0700);
    QFile file(StorePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The name never appears in plain text. Each value is stored as a name=type:hex line.
    EXPECT_FALSE(text.contains("alice"));
    EXPECT_TRUE(text.contains("lkgm1=binary:e8dbc57958\n"));
}

TEST_F(AccountStoreTest, RoundTrips) {
    const QByteArray chinese = QStringLiteral("玩家一号").toUtf8();
    const struct {
        QByteArray name, password;
    } cases[] = {
        {chinese, QStringLiteral("密码 & + %").toUtf8()},
        {"", ""},            // forgetting the account
        {"", "remembered"},  // a password without a name
        {QByteArray(127, 'n'), QByteArray(127, 'p')},
    };
    for (const auto& c : cases) {
        AccountStore::Save(c.name, c.password);
        EXPECT_EQ(Stored("lkgm1")->data.size(), c.name.size());
        EXPECT_EQ(Stored("lkgm2")->data.size(), c.password.size());
        const RememberedAccount loaded = AccountStore::Load();
        EXPECT_EQ(loaded.userName, c.name);
        EXPECT_EQ(loaded.password, c.password);
    }
}

TEST_F(AccountStoreTest, TextsAreCutTo127Bytes) {
    AccountStore::Save(QByteArray(200, 'n'), "p");
    EXPECT_EQ(Stored("lkgm1")->data.size(), 127);
    EXPECT_EQ(AccountStore::Load().userName, QByteArray(127, 'n'));
}

TEST_F(AccountStoreTest, StringValueIsReadAsItStandsAndSavedEnciphered) {
    // A string value is taken as it stands, while the password is a binary value enciphered with
    // the default passphrase.
    WriteStoreFile("lkgm1=string:bob\nlkgm2=binary:" + Encrypt("pw", "kelpmarigol").toHex() + "\n");
    RememberedAccount loaded = AccountStore::Load();
    EXPECT_EQ(loaded.userName, "bob");
    EXPECT_EQ(loaded.password, "pw");
    AccountStore::Save(loaded.userName, loaded.password);
    // Saving again always writes the name as an enciphered binary value.
    EXPECT_EQ(Stored("lkgm1")->type, os::KeyValueType::Binary);
    EXPECT_EQ(AccountStore::Load().userName, "bob");
}

TEST_F(AccountStoreTest, MissingOrUnreadableValuesAreEmpty) {
    EXPECT_EQ(AccountStore::Load().userName, "");
    // Unreadable values come back as empty texts instead of making Load fail.
    WriteStoreFile("lkgm1=binary:zz\nlkgm2=binary:" + QByteArray(258, 'a') + "\n");
    const RememberedAccount loaded = AccountStore::Load();
    EXPECT_EQ(loaded.userName, "");  // not hex
    EXPECT_EQ(loaded.password, "");  // 129 bytes: longer than a value may be
}

TEST_F(AccountStoreTest, PassphraseComesFromTheSettings) {
    // Save and Load both take the passphrase from this setting, so the bytes change and still read
    // back.
    WriteSetting(u"Service", u"AccountPassphrase", u"another");
    AccountStore::Save("alice", "");
    EXPECT_EQ(Stored("lkgm1")->data, Encrypt("alice", "another"));
    EXPECT_EQ(AccountStore::Load().userName, "alice");
}

TEST_F(AccountStoreTest, OtherValuesInTheKeyAreKept) {
    WriteStoreFile("other=string:kept\n");
    // Save replaces only lkgm1 and lkgm2 and leaves the other entries of the same store.
    AccountStore::Save("alice", "pw");
    ASSERT_TRUE(Stored("other"));
    EXPECT_EQ(Stored("other")->data, "kept");
}

}  // namespace
