#pragma once
// A hub without a network for the download's tests: answers given by the
// address's end, in pieces, recorded as asked; a part file in a plain file;
// and a hub serving a checkpoint folder (the tests' writer makes one from a
// scripted model) as a repository at one commit.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/download_file.h"

inline const std::string kScriptedCommit = "89abcdef0123456789abcdef0123456789abcdef";

// 64 hex digits that differ for different contents, standing in for sha256.
std::string scriptedDigestOf(const std::string& bytes);

// A part file whose "sha256" is scriptedDigestOf its bytes.
class FilePart : public PartStore {
public:
    explicit FilePart(std::filesystem::path where) : path(std::move(where)) {}
    std::uint64_t size() override;
    bool append(std::string_view bytes) override;
    bool clear() override;
    std::string sha256() override;
    std::filesystem::path path;
};

struct Served {
    int status = 200;
    std::string body = {};
    std::string errorCode = {};
};

class ScriptedHub : public HttpSource {
public:
    BodyEnd get(const std::string& url, ByteRange range, HttpReply& reply,
                const std::function<bool(const HttpReply&)>& wanted,
                const std::function<bool(std::string_view)>& piece) override;
    bool wait(int) override { return !(stopped && stopped()); }

    std::vector<std::pair<std::string, Served>> answers;  // the first whose address end matches
    std::vector<std::string> asked;                       // "/path", "/path from N" or "/path from N to M"
    std::size_t pieceBytes = 1;
    std::size_t sent = 0;  // bytes of files
    std::size_t stopAfter = SIZE_MAX;  // then a stop, as the user's would be
    std::function<bool()> stopped;     // asked between pieces, as the real transport does
    bool ignoresRanges = false;        // a 200 with the whole body, whatever range is asked
};

// A hub serving these files (their contents as given) and their list, with
// digests (or the list's answer given instead).
ScriptedHub hubWith(const std::vector<std::string>& names, const std::map<std::string, std::string>& contents,
                    Served listing = {});
// A hub serving a folder's files as any repository, listed by size alone (no
// digests: a real part file's sha256 is not scriptedDigestOf).
ScriptedHub hubServing(const std::filesystem::path& folder);
