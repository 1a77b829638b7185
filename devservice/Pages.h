#pragma once
// The pages the client relies on, served from the files of one data directory. The files
// are read at every request, so a test may change them while the service runs.
//
//   stamp.txt      IsUpdateIp.html: the node list stamp (trailing white space dropped)
//   nodes.txt      srv_list2.asp: the node list, UTF-8 on disk, served in GBK
//   accounts.txt   Checktheuseridentity.asp: one account a line, fields separated by '|':
//                  user|password|term|balance|online|service|extra|service
//                  name|expired|update[|result]
//                  (';' starts a comment line; result defaults to 0)
//   update.exe     update.exe, served as it is
//   ip2city.html   ip2city.asp, "{ADDR}" replaced by the caller's address, served in GBK
//   rssnew.html, lxwm.html, users_zc.html, 21.html: the browser pages, served as they are

#include <map>
#include <string>

#include "Reply.h"

class Pages {
public:
    explicit Pages(std::string dataDirectory);

    // The reply for a path (without any fault prefix). `form` holds the decoded fields of
    // a POST body; `rawBody` and `requestLines` feed the /echo page.
    Reply Serve(const std::string& method, const std::string& path,
                const std::multimap<std::string, std::string>& form, const std::string& rawBody,
                const std::string& requestLines, const std::string& remoteAddress) const;

private:
    std::string File(const std::string& name, bool* found) const;
    Reply FileReply(const std::string& name, const std::string& contentType) const;
    Reply AccountCheck(const std::multimap<std::string, std::string>& form) const;

    std::string data_;
};

// Splits an application/x-www-form-urlencoded body into its fields, in order.
std::multimap<std::string, std::string> DecodeForm(const std::string& body);
// UTF-8 text in GBK.
std::string ToGbk(const std::string& utf8);
