// The UpdaterPublicKey setting as the updater reads it (setting.ini, then hex to bytes), and
// whether a key read that way can be made to trust a file nobody signed.
// Input: the setting's text, 0xFF, one byte choosing the forged trailer's point, 0xFF, a file.

#include <QFile>

#include "Ed25519Weak.h"
#include "FuzzSupport.h"
#include "core/ProgramPaths.h"
#include "os/ProfileFile.h"
#include "service/ServiceConfig.h"
#include "service/UpdateSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<QByteArray> parts = SplitInput(data, size, 3);
    const QString setting = QString::fromUtf8(parts[0]);
    if (setting.contains(u'\n') || setting.contains(u'\r')) return 0;
    const QString directory = FuzzWorkDir();
    SetProgramDirectory(directory);
    QFile::remove(directory + QStringLiteral("setting.ini"));
    FUZZ_CHECK(os::ProfileFile::WriteString(directory + QStringLiteral("setting.ini"), u"Service",
                                            u"UpdaterPublicKey", setting),
               QStringLiteral("setting.ini could not be written"));

    const QString configured = service_config::UpdaterPublicKey();
    const QByteArray key = KeyFromHex(configured);
    FUZZ_CHECK(key.isEmpty() || (key.size() == kEd25519KeyBytes &&
                                 QString::fromLatin1(key.toHex()) == configured.trimmed().toLower()),
               QStringLiteral("the setting %1 gave the key %2").arg(Shown(configured), QString::fromLatin1(key.toHex())));
    if (key.isEmpty()) return 0;

    // A trailer of a small-order point and a zero scalar, no private key involved.
    const QList<QByteArray> weak = WeakPublicKeys();
    const QByteArray point = weak[(parts[1].isEmpty() ? 0 : static_cast<unsigned char>(parts[1][0])) % weak.size()];
    const QByteArray forged = parts[2] + kUpdateSignatureTag.toByteArray() + point + QByteArray(32, '\0');
    if (weak.contains(key)) {
        FUZZ_CHECK(!IsSignedUpdate(forged, key) && !IsSignedUpdate(parts[2], key),
                   QStringLiteral("the configured key %1 trusts an unsigned file").arg(Shown(configured)));
    }
    return 0;
}
