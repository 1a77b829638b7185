#include "os/KeyStore.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>

#include "os/PrivateFile.h"

namespace os {

namespace {

constexpr qint64 kLargestStoreFile = 1 << 20;
constexpr QByteArrayView kBinaryTag = "binary:";
constexpr QByteArrayView kStringTag = "string:";

QString ConfigHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(u'/')) return xdg;
    return qEnvironmentVariable("HOME") + QStringLiteral("/.config");
}

struct StoredValue {
    QString name;
    KeyValue value;
};

std::vector<StoredValue> ReadStore(const QString& path) {
    std::vector<StoredValue> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestStoreFile) return values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QString name = QString::fromUtf8(line.left(equals)).trimmed();
        const QByteArray rest = line.mid(equals + 1);
        StoredValue stored{name, {}};
        if (rest.startsWith(kBinaryTag)) {
            const QByteArray hex = rest.mid(kBinaryTag.size()).trimmed();
            stored.value = {KeyValueType::Binary, QByteArray::fromHex(hex)};
            if (stored.value.data.toHex() != hex.toLower()) continue;  // not clean hex
        } else if (rest.startsWith(kStringTag)) {
            stored.value = {KeyValueType::String, rest.mid(kStringTag.size())};
        } else {
            continue;
        }
        values.push_back(std::move(stored));
    }
    return values;
}

QByteArray Serialise(const std::vector<StoredValue>& values) {
    QByteArray text;
    for (const StoredValue& stored : values) {
        text += stored.name.toUtf8() + '=';
        if (stored.value.type == KeyValueType::Binary)
            text += kBinaryTag.toByteArray() + stored.value.data.toHex();
        else
            text += kStringTag.toByteArray() + stored.value.data;
        text += '\n';
    }
    return text;
}

}  // namespace

KeyStore::KeyStore(QString keyName) : keyName_(std::move(keyName)) {}

QString KeyStore::Path() const {
    return ConfigHome() + QStringLiteral("/larkway/") + keyName_;
}

std::optional<KeyValue> KeyStore::Read(const QString& valueName) const {
    for (const StoredValue& stored : ReadStore(Path()))
        if (stored.name.compare(valueName, Qt::CaseInsensitive) == 0) return stored.value;
    return std::nullopt;
}

bool KeyStore::Write(const std::vector<std::pair<QString, KeyValue>>& values) const {
    const QString path = Path();
    if (!MakePrivateDirectory(QFileInfo(path).path())) return false;
    std::vector<StoredValue> stored = ReadStore(path);
    for (const auto& [name, value] : values) {
        // A string value cannot hold a line break in this file.
        if (value.type == KeyValueType::String &&
            (value.data.contains('\n') || value.data.contains('\r')))
            return false;
        // clang 14 cannot capture a structured binding.
        auto it = std::find_if(stored.begin(), stored.end(), [&name = name](const StoredValue& s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != stored.end())
            it->value = value;
        else
            stored.push_back({name, value});
    }
    return WritePrivateFile(path, Serialise(stored));
}

}  // namespace os
