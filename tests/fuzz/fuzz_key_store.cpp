// The per-user key store file ("name=binary:<hex>" / "name=string:<text>" lines): any file
// reads without harm, and a write sets its values and keeps every other.
// Input: the file's bytes, 0xFF, a value name (UTF-8), 0xFF, one type byte and the value.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "FuzzSupport.h"
#include "os/KeyStore.h"

namespace {

bool SameValue(const std::optional<os::KeyValue>& a, const std::optional<os::KeyValue>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->type == b->type && a->data == b->data);
}

QString Described(const std::optional<os::KeyValue>& value) {
    if (!value) return QStringLiteral("(none)");
    return (value->type == os::KeyValueType::Binary ? QStringLiteral("binary ") : QStringLiteral("string ")) +
           Shown(value->data);
}

// Names the file's lines give, as a reader trims them.
QStringList NamesIn(const QByteArray& file) {
    QStringList names;
    for (const QByteArray& line : file.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) names << QString::fromUtf8(line.left(equals)).trimmed();
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<QByteArray> parts = SplitInput(data, size, 3);
    static const bool configured = [] {
        qputenv("XDG_CONFIG_HOME", FuzzWorkDir().chopped(1).toUtf8());
        return true;
    }();
    (void)configured;
    const os::KeyStore store(QStringLiteral("account"));
    QDir().mkpath(QFileInfo(store.Path()).path());
    WriteWholeFile(store.Path(), parts[0]);

    const QString name = QString::fromUtf8(parts[1]);
    os::KeyValue value;
    if (!parts[2].isEmpty()) {
        value.type = parts[2][0] & 1 ? os::KeyValueType::String : os::KeyValueType::Binary;
        value.data = parts[2].mid(1);
    }

    std::map<QString, std::optional<os::KeyValue>> before;
    for (const QString& other : NamesIn(parts[0])) before[other.toLower()] = store.Read(other);

    const bool written = store.Write({{name, value}});
    const bool lineBreak = value.type == os::KeyValueType::String &&
                           (value.data.contains('\n') || value.data.contains('\r'));
    if (lineBreak) {
        FUZZ_CHECK(!written && ReadWholeFile(store.Path()) == parts[0],
                   QStringLiteral("a string value with a line break was written"));
        return 0;
    }
    FUZZ_CHECK(written, QStringLiteral("the write failed"));
    FUZZ_CHECK((QFileInfo(store.Path()).permissions() & (QFile::ReadGroup | QFile::ReadOther)) == 0,
               QStringLiteral("the store is readable by others"));
    // A name the file can hold: no '=', no line break, no white space at its ends.
    const bool storable = !name.isEmpty() && name == name.trimmed() && !name.contains(u'=') &&
                          !name.contains(u'\n') && !name.contains(u'\r') &&
                          QString::fromUtf8(name.toUtf8()) == name;
    if (!storable) return 0;
    FUZZ_CHECK(SameValue(store.Read(name), value),
               QStringLiteral("%1 written as %2, read as %3").arg(Shown(name), Described(value), Described(store.Read(name))));
    for (const auto& [other, old] : before) {
        if (other.compare(name, Qt::CaseInsensitive) == 0 || other.isEmpty()) continue;
        const std::optional<os::KeyValue> now = store.Read(other);
        FUZZ_CHECK(SameValue(now, old), QStringLiteral("writing %1 changed %2 from %3 to %4")
                                            .arg(Shown(name), Shown(other), Described(old), Described(now)));
    }
    return 0;
}
