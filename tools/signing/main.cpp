// larkway-sign: signs an updater so that the client accepts it.
//   larkway-sign keygen PRIVATE_KEY_FILE
//   larkway-sign public-key (--key HEX | --key-file FILE)
//   larkway-sign sign (--key HEX | --key-file FILE) INPUT OUTPUT
//   larkway-sign verify --public-key HEX INPUT
// Keys are 64 hex digits. The public key goes into setting.ini as [Service] UpdaterPublicKey.

#include <QFile>
#include <QString>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "os/PrivateFile.h"
#include "service/UpdateSignature.h"

namespace {

// Exit code 2 is used for every malformed command line, including a key that cannot be decoded.
int Usage() {
    std::fputs(
        "usage: larkway-sign keygen PRIVATE_KEY_FILE\n"
        "       larkway-sign public-key (--key HEX | --key-file FILE)\n"
        "       larkway-sign sign (--key HEX | --key-file FILE) INPUT OUTPUT\n"
        "       larkway-sign verify --public-key HEX INPUT\n",
        stderr);
    return 2;
}

// Returns nullopt only when the file cannot be opened; an empty file gives an empty array.
std::optional<QByteArray> ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// "--key HEX" or "--key-file FILE" at argv[at], argv[at + 1].
QByteArray PrivateKeyFrom(int argc, char** argv, int at) {
    if (at + 1 >= argc) return {};
    const std::string option = argv[at];
    if (option == "--key") return KeyFromHex(QString::fromLatin1(argv[at + 1]));
    if (option == "--key-file") {
        const auto text = ReadWholeFile(QString::fromLocal8Bit(argv[at + 1]));
        // The whole file is passed to KeyFromHex, including the newline that KeyGen writes after
        // the hex.
        return text ? KeyFromHex(QString::fromLatin1(*text)) : QByteArray();
    }
    return {};
}

void PrintHex(const QByteArray& bytes) {
    // QByteArray::toHex writes lowercase hex digits, two per byte.
    std::printf("%s\n", bytes.toHex().constData());
}

int KeyGen(const QString& privateKeyFile) {
    // The private key that is stored is this seed of kEd25519KeyBytes random bytes.
    QByteArray seed(kEd25519KeyBytes, '\0');
    std::ifstream random("/dev/urandom", std::ios::binary);
    // A short read from /dev/urandom fails the command before anything is written.
    if (!random.read(seed.data(), seed.size())) {
        std::fputs("larkway-sign: no random bytes\n", stderr);
        return 1;
    }
    // The seed is saved as one hex line, and the public key is printed only after the file has
    // been written.
    if (!os::WritePrivateFile(privateKeyFile, seed.toHex() + '\n')) {
        std::fputs("larkway-sign: cannot write the private key file\n", stderr);
        return 1;
    }
    PrintHex(PublicKeyOf(seed));
    return 0;
}

int Sign(const QByteArray& privateKey, const QString& input, const QString& output) {
    const auto file = ReadWholeFile(input);
    if (!file) {
        std::fputs("larkway-sign: cannot read the input\n", stderr);
        return 1;
    }
    QFile out(output);
    // The signed file is built before the output is opened, and the output is truncated.
    const QByteArray signedFile = SignUpdate(*file, privateKey);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(signedFile) != signedFile.size()) {
        std::fputs("larkway-sign: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "keygen" && argc == 3) return KeyGen(QString::fromLocal8Bit(argv[2]));
    // argc 4 leaves exactly the key option and its value at argv[2] and argv[3].
    if (command == "public-key" && argc == 4) {
        const QByteArray key = PrivateKeyFrom(argc, argv, 2);
        if (key.isEmpty()) return Usage();
        PrintHex(PublicKeyOf(key));
        return 0;
    }
    // argc 6: the key option at 2 and 3, the input at 4 and the output at 5.
    if (command == "sign" && argc == 6) {
        const QByteArray key = PrivateKeyFrom(argc, argv, 2);
        if (key.isEmpty()) return Usage();
        return Sign(key, QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    }
    if (command == "verify" && argc == 5 && std::string(argv[2]) == "--public-key") {
        const QByteArray publicKey = KeyFromHex(QString::fromLatin1(argv[3]));
        const auto file = ReadWholeFile(QString::fromLocal8Bit(argv[4]));
        // A bad public key or an unreadable input gives exit code 2, while a signature that fails
        // to verify gives 1.
        if (publicKey.isEmpty() || !file) return Usage();
        const bool good = IsSignedUpdate(*file, publicKey);
        std::puts(good ? "good signature" : "bad signature");
        return good ? 0 : 1;
    }
    return Usage();
}
