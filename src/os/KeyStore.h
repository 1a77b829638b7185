#pragma once
// A per-user store of small named values, each binary or string, kept under a key name:
// the file $XDG_CONFIG_HOME/larkway/<key> (mode 0600 inside a 0700 directory), rewritten
// atomically on every change. One line per value:
//     name=binary:<hex digits>
//     name=string:<UTF-8 text up to the end of the line>

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace os {

enum class KeyValueType { Binary, String };

struct KeyValue {
    KeyValueType type = KeyValueType::Binary;
    QByteArray data;  // raw bytes of a binary value; the UTF-8 text of a string value
};

class KeyStore {
public:
    explicit KeyStore(QString keyName);

    // The file that holds this key's values.
    QString Path() const;

    // The value, or nothing when the file or the value is missing or unreadable.
    std::optional<KeyValue> Read(const QString& valueName) const;

    // Sets the values (others already stored are kept), creating the key when missing.
    // False when the file could not be written.
    bool Write(const std::vector<std::pair<QString, KeyValue>>& values) const;

private:
    QString keyName_;
};

}  // namespace os
