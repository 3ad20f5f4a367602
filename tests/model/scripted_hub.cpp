/*
 * Implements the network-free hub used by the download tests. ScriptedHub::get finds a canned
 * answer by the end of the requested address, records each request as a short string, and hands
 * the body over in pieces, honouring ranges, a stop check and a byte budget. FilePart keeps a part
 * in an ordinary file whose digest is scriptedDigestOf its bytes. hubWith and hubServing both
 * build their hub through serving, which adds the revision listing first and then one answer per
 * file at kScriptedCommit.
 */
#include "tests/model/scripted_hub.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One sibling entry of the listing JSON. With digest set, it also carries an lfs object holding
// scriptedDigestOf the content and the size again.
std::string listed(const std::string& name, const std::string& content, bool digest) {
    std::string entry = R"({"rfilename":")" + name + R"(","size":)" + std::to_string(content.size());
    if (digest)
        entry += R"(,"lfs":{"sha256":")" + scriptedDigestOf(content) + R"(","size":)" + std::to_string(content.size()) + "}";
    return entry + "}";
}

ScriptedHub serving(const std::vector<std::string>& names, const std::map<std::string, std::string>& contents,
                    Served listing, bool digests) {
    ScriptedHub hub;
    // A listing given with a body, or with a status other than 200, is served as it stands; only
    // the default gets built here, with the commit as its sha. Every name must be in contents, or
    // at() throws.
    if (listing.body.empty() && listing.status == 200) {
        listing.body = R"({"sha":")" + kScriptedCommit + R"(","siblings":[)";
        for (std::size_t i = 0; i < names.size(); ++i)
            listing.body += (i ? "," : "") + listed(names[i], contents.at(names[i]), digests);
        listing.body += "]}";
    }
    hub.answers.push_back({"/revision/main?blobs=true", listing});
    for (const std::string& name : names)
        hub.answers.push_back({"/resolve/" + kScriptedCommit + "/" + name, {200, contents.at(name)}});
    return hub;
}

}  // namespace

std::string scriptedDigestOf(const std::string& bytes) {
    // A 64-bit xor-then-multiply hash over the bytes, printed as 16 hex digits and repeated four
    // times to reach the 64 digits a sha256 has.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return std::string(hex) + std::string(hex) + std::string(hex) + std::string(hex);
}

std::uint64_t FilePart::size() {
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    // A part not yet written has no file and counts as 0 bytes.
    return error ? 0 : bytes;
}

bool FilePart::append(std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

bool FilePart::clear() { return std::ofstream(path, std::ios::binary | std::ios::trunc).good(); }

std::string FilePart::sha256() {
    std::ifstream in(path, std::ios::binary);
    return scriptedDigestOf(std::string(std::istreambuf_iterator<char>(in), {}));
}

BodyEnd ScriptedHub::get(const std::string& url, ByteRange range, HttpReply& reply,
                         const std::function<bool(const HttpReply&)>& wanted,
                         const std::function<bool(std::string_view)>& piece) {
    std::uint64_t from = range.from;
    asked.push_back(url.substr(url.find('/', 8)) + (from ? " from " + std::to_string(from) : "") +
                    (range.to ? " to " + std::to_string(range.to) : ""));
    const auto found = std::find_if(answers.begin(), answers.end(), [&](const auto& a) { return url.ends_with(a.first); });
    if (found == answers.end()) {
        reply = {0, "", "", 0};
        return BodyEnd::Cut;
    }
    const Served& served = found->second;
    if (ignoresRanges) from = 0;
    // A nonzero start on a 200 answer is reported as 206 with that offset. A host that ignores
    // ranges has had from reset to 0, so it answers 200 with the whole body.
    reply = {from > 0 && served.status == 200 ? 206 : served.status, served.errorCode, "", from};
    if (!wanted(reply)) return BodyEnd::Complete;
    // Only file bodies, whose address holds /resolve/, count toward the stopAfter budget; the
    // listing never does.
    const bool file = url.find("/resolve/") != std::string::npos;
    const std::size_t end = range.to && !ignoresRanges ? std::min<std::size_t>(range.to, served.body.size()) : served.body.size();
    for (std::size_t at = from; at < end; at += pieceBytes) {
        if (stopped && stopped()) return BodyEnd::Stopped;
        const std::size_t bytes = std::min(pieceBytes, end - at);
        // A piece that would pass the budget is not sent. With 7-byte pieces and stopAfter 60,
        // eight pieces (56 bytes) arrive and the ninth stops. sent belongs to this hub object, so
        // each copy keeps its own budget.
        if (file && sent + bytes > stopAfter) return BodyEnd::Stopped;
        if (file) sent += bytes;
        if (!piece(std::string_view(served.body).substr(at, bytes))) return BodyEnd::Stopped;
    }
    return BodyEnd::Complete;
}

ScriptedHub hubWith(const std::vector<std::string>& names, const std::map<std::string, std::string>& contents,
                    Served listing) {
    return serving(names, contents, std::move(listing), true);
}

ScriptedHub hubServing(const fs::path& folder) {
    std::vector<std::string> names;
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return serving(names, contents, {}, false);
}
