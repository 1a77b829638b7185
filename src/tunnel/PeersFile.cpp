#include "tunnel/PeersFile.h"

#include <QList>

#include "tunnel/DottedQuad.h"

namespace {

constexpr qsizetype kMaxHostNameChars = 253;
constexpr qsizetype kMaxLabelChars = 63;

bool IsAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHostLabel(QStringView label) {
    if (label.isEmpty() || label.size() > kMaxLabelChars) return false;
    if (label.front() == u'-' || label.back() == u'-') return false;
    for (const QChar c : label)
        if (!IsAsciiLetterOrDigit(c) && c != u'-') return false;
    return true;
}

}  // namespace

bool IsAcceptableServerAddress(QStringView address) {
    if (IsDottedQuad(address)) return true;
    if (address.isEmpty() || address.size() > kMaxHostNameChars) return false;
    for (const QStringView label : address.split(u'.'))
        if (!IsHostLabel(label)) return false;
    return true;
}

bool IsAcceptableProgramPath(QStringView path) {
    if (!path.startsWith(u'/')) return false;
    for (const QChar c : path)
        if (!IsAsciiLetterOrDigit(c) && c != u'/' && c != u'.' && c != u'_' && c != u'-' &&
            c != u'+')
            return false;
    return true;
}

QByteArray PeersFileText(const QString& pptpPath, const QString& serverAddress, int optionSet) {
    QByteArray text = "# The dial-up entry of Larkway; it exists only while a dial runs.\n";
    text += "pty \"" + pptpPath.toUtf8() + ' ' + serverAddress.toUtf8() + " --nolaunchpppd\"\n";
    if (optionSet == kOptionSetAllTraffic) text += "defaultroute\n";
    if (optionSet == kOptionSetGameRoutesOnly) text += "nodefaultroute\n";
    // What the entry's options allow: CHAP, MS-CHAP and MS-CHAP v2 (never the password in
    // clear, no EAP), no multilink, encryption optional. pppd can only require MPPE or leave it
    // off; requiring it would turn away the CHAP and unencrypted servers the entry accepts.
    // A failed dial returns at once: redialling a dropped link is the controller's, which
    // reinstalls the game routes.
    text +=
        "refuse-pap\n"
        "refuse-eap\n"
        "linkname Larkway\n"
        "ipparam Larkway\n"
        "noauth\n";
    return text;
}
