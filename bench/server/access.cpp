#include "bench/server/access.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdint>
#include <cstdio>

#include "bench/tool/error.h"

namespace live {

namespace {

std::vector<std::string> own_hosts(const std::string& reached, bool loopback) {
    std::vector<std::string> hosts = {reached};
    size_t colon = reached.rfind(':');
    if (loopback && colon != std::string::npos && reached.rfind("127.", 0) == 0) {
        hosts.push_back("localhost" + reached.substr(colon));
    }
    return hosts;
}

bool one_of(const std::string& text, const std::vector<std::string>& list) {
    for (const std::string& entry : list) {
        if (text == entry) return true;
    }
    return false;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
std::string shown(const std::string& header) {
    std::string text(1, '\'');
    text.append(header, 0, 100);
    text += '\'';
    return text;
}

} // namespace

bool same_secret(const std::string& given, const std::string& secret) {
    if (given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < secret.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

Verdict judge(const Access& access, const RequestFacts& request) {
    if (request.hosts.size() != 1) {
        return {400, "a request names its Host in one header; this one has " + std::to_string(request.hosts.size())};
    }
    if (request.origins.size() > 1) return {400, "a request names its Origin in at most one header"};
    const std::vector<std::string> hosts = own_hosts(request.reached, access.loopback);
    const std::string& host = request.hosts[0];
    const std::string origin = request.origins.empty() ? std::string() : request.origins[0];
    if (!one_of(host, hosts)) {
        return {403, "this bench answers only its own pages: Host " + shown(host) + " is not its address"};
    }
    if (!origin.empty() && (origin.rfind("http://", 0) != 0 || !one_of(origin.substr(7), hosts))) {
        return {403, "this bench answers only its own pages: Host " + shown(host) + ", Origin " + shown(origin) +
                         " is not its address"};
    }
    const bool has_token = same_secret(request.token, access.token);
    if (!access.loopback && !has_token) {
        return {403, "this bench listens beyond this machine and answers only requests with its token: open the "
                     "address it printed, with ?token= and all"};
    }
    if (!request.page_file && origin.empty() && !has_token) {
        return {403, "this bench answers only its own pages: open the address it printed; a request from "
                     "elsewhere without an Origin reaches only the page"};
    }
    return {};
}

std::string new_token() {
    unsigned char bytes[16];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        throw bench::Error("the system gave no random numbers for the session's token; serve cannot run safely without one.");
    }
    std::string token;
    for (unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        token += digits;
    }
    return token;
}

} // namespace live
