#pragma once
// What the local service answers to one request, before any fault is applied.

#include <string>
#include <utility>
#include <vector>

struct Reply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};
