/*
 * Builds the reply for each path the client asks for from files in one data directory, which File
 * reads anew at every request. Serve matches most paths exactly and the test helpers by prefix,
 * and falls back to a 404 page. The node list, the address page and the found-account reply pass
 * through ToGbk, so text stored as UTF-8 leaves in GBK. The account check parses accounts.txt at
 * each call and answers from the form fields userId and userPasswd, which the caller decodes from
 * the POST body with DecodeForm.
 */
#include "Pages.h"

#include <QByteArray>
#include <QString>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/TextCodec.h"

namespace {

// The first four bytes of an account reply are not examined by the client.
constexpr char kAccountReplyLead[] = "LKWY";

// Strips white space from both ends: "  123 \r\n" gives "123", and text made only of white space
// gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// getline drops a trailing empty field, so one is added back: "a||b|" gives {"a", "", "b", ""},
// while an empty text gives no fields.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '+' becomes a space and "a%2Cb" gives "a,b"; a '%' that is not followed by two hex digits is
// kept as text.
std::string DecodeFormText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Reply NotFound() {
    return {404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>\r\n", {}};
}

// The bytes cycle through 'A' to 'Z', so a 28-byte body reads "AB...ZAB".
Reply Bytes(std::size_t count) {
    std::string body(count, '\0');
    for (std::size_t i = 0; i < count; ++i) body[i] = static_cast<char>('A' + i % 26);
    return {200, "application/octet-stream", body, {}};
}

struct Account {
    // The fields follow the order of an accounts.txt line; only result has a default, which is
    // used when the line has no eleventh field or that field is empty.
    std::string user, password, term, balance, online, service, extra, serviceName, expired, update,
        result = "0";
};

std::vector<Account> ParseAccounts(const std::string& text) {
    std::vector<Account> accounts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Lines may end in CRLF, so the '\r' is dropped to keep it from sticking to the last
        // field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const std::vector<std::string> f = SplitOn(line, '|');
        // Lines with fewer than ten fields are skipped silently, and any fields past the eleventh
        // are ignored.
        if (f.size() < 10) continue;
        Account a{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
        if (f.size() > 10 && !f[10].empty()) a.result = f[10];
        accounts.push_back(a);
    }
    return accounts;
}

std::string FirstValue(const std::multimap<std::string, std::string>& form,
                       const std::string& name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

}  // namespace

std::multimap<std::string, std::string> DecodeForm(const std::string& body) {
    std::multimap<std::string, std::string> fields;
    if (body.empty()) return fields;
    for (const std::string& pair : SplitOn(body, '&')) {
        const auto equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        fields.emplace(DecodeFormText(name), DecodeFormText(value));
    }
    return fields;
}

std::string ToGbk(const std::string& utf8) {
    const QByteArray gbk = os::UnicodeToAnsi(QString::fromStdString(utf8));
    return gbk.toStdString();
}

Pages::Pages(std::string dataDirectory) : data_(std::move(dataDirectory)) {}

// *found tells whether the file opened; a missing file gives an empty string.
std::string Pages::File(const std::string& name, bool* found) const {
    std::ifstream in(data_ + "/" + name, std::ios::binary);
    *found = static_cast<bool>(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Reply Pages::FileReply(const std::string& name, const std::string& contentType) const {
    bool found = false;
    std::string body = File(name, &found);
    if (!found) return NotFound();
    return {200, contentType, std::move(body), {}};
}

Reply Pages::AccountCheck(const std::multimap<std::string, std::string>& form) const {
    bool found = false;
    // A missing accounts.txt leaves the list empty, so every check gets the unknown-user reply.
    const std::vector<Account> accounts = ParseAccounts(File("accounts.txt", &found));
    const std::string user = FirstValue(form, "userId");
    const std::string password = FirstValue(form, "userPasswd");
    for (const Account& a : accounts) {
        // The first line whose user matches decides the answer: a wrong password ends the search
        // instead of trying later lines with the same user.
        if (a.user != user) continue;
        if (a.password != password) break;
        // Three one-character flags follow the lead, and an empty field adds nothing there; then
        // come the six remaining fields, each ended by '#'.
        std::string reply = kAccountReplyLead + a.result.substr(0, 1) + a.update.substr(0, 1) +
                            a.expired.substr(0, 1) + a.term + "#" + a.balance + "#" + a.online +
                            "#" + a.service + "#" + a.extra + "#" + a.serviceName + "#";
        return {200, "text/html; charset=gbk", ToGbk(reply), {}};
    }
    // Sent for an unknown user or a wrong password; this reply is plain ASCII and does not pass
    // through ToGbk.
    return {200, "text/html; charset=gbk", std::string(kAccountReplyLead) + "100#", {}};
}

Reply Pages::Serve(const std::string& method, const std::string& path,
                   const std::multimap<std::string, std::string>& form, const std::string& rawBody,
                   const std::string& requestLines, const std::string& remoteAddress) const {
    bool found = false;
    if (path == "/iplistwy/IsUpdateIp.html") {
        const std::string stamp = File("stamp.txt", &found);
        return found ? Reply{200, "text/html", Trimmed(stamp), {}} : NotFound();
    }
    // The node list and the account check answer under both /iplistwy/ and the root.
    if (path == "/iplistwy/srv_list2.asp" || path == "/srv_list2.asp") {
        const std::string nodes = File("nodes.txt", &found);
        return found ? Reply{200, "text/html; charset=gbk", ToGbk(Trimmed(nodes)), {}} : NotFound();
    }
    if (path == "/iplistwy/Checktheuseridentity.asp" || path == "/Checktheuseridentity.asp")
        return AccountCheck(form);
    if (path == "/iplistwy/update.exe") return FileReply("update.exe", "application/octet-stream");
    if (path == "/ip2city.asp") {
        std::string page = File("ip2city.html", &found);
        if (!found) return NotFound();
        // Every occurrence is replaced, searching again from the start after each replacement.
        for (auto at = page.find("{ADDR}"); at != std::string::npos; at = page.find("{ADDR}"))
            page.replace(at, 6, remoteAddress);
        return {200, "text/html; charset=gbk", ToGbk(page), {}};
    }
    if (path == "/rssnew.html") return FileReply("rssnew.html", "text/html; charset=utf-8");
    if (path == "/lxwm.asp") return FileReply("lxwm.html", "text/html; charset=utf-8");
    if (path == "/Larkway_user/users_zc.asp")
        return FileReply("users_zc.html", "text/html; charset=utf-8");
    if (path == "/21.html") return FileReply("21.html", "text/html; charset=utf-8");

    // Helpers for the HTTP client's own tests.
    if (path == "/echo") {
        // Writes one line per part: the method, then the version and headers from requestLines,
        // then the raw body, then each decoded field.
        std::string text = "method " + method + "\n" + requestLines + "body " + rawBody + "\n";
        for (const auto& [name, value] : form) text += "field " + name + "=" + value + "\n";
        return {200, "text/plain; charset=utf-8", text, {}};
    }
    if (path.rfind("/bytes/", 0) == 0) {
        const std::string count = path.substr(7);
        // Only up to seven digits are accepted, so a reply holds at most 9999999 bytes; "/bytes/"
        // alone or "/bytes/1e3" gets a 404.
        if (count.empty() || count.size() > 7 ||
            count.find_first_not_of("0123456789") != std::string::npos)
            return NotFound();
        return Bytes(std::stoul(count));
    }
    // substr(9) keeps the slash after "/redirect": "/redirect/iplistwy/x" sends Location
    // "/iplistwy/x".
    if (path.rfind("/redirect/", 0) == 0)
        return {302, "text/html", "moved", {{"Location", path.substr(9)}}};
    return NotFound();
}
