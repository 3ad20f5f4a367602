#pragma once
// A large file fetched in lanes side by side: each lane asks for its own
// stretch of the file over a connection of its own, into a part file of its
// own ("NAME.part" for the first, "NAME.part1", ... for the others), and the
// lanes are joined into "NAME.part" and checked as one file. A connection is
// often held to a speed of its own (a storage host's, Wine's WinHTTP, which
// reads the socket 8 KiB at a time), the sum of them is not. Resumable like
// one file; a host that ignores ranges gets the file down one lane. Lanes run
// on threads of their own; the call returns when all have ended.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/download_file.h"

// From this size on a file comes in lanes.
inline constexpr std::uint64_t kLanesFrom = 64ull * 1024 * 1024;
inline constexpr int kLanes = 8;

// A connection of its own for a lane; it also stops when `alsoStop` says so
// (another lane failed).
using SourceMaker = std::function<std::unique_ptr<HttpSource>(std::function<bool()> alsoStop)>;

// The part file of lane `lane` (0: the file's own part file, which the
// others are joined onto).
std::filesystem::path lanePartPath(const std::filesystem::path& partPath, int lane);
// The bytes of a file there in its part files.
std::uint64_t laneBytesThere(const std::filesystem::path& partPath);

// Fetches `file` into partPath's part file as downloadFile does, in lanes
// when it is large and no earlier run left it one lane's partial file.
// `onProgress` hears the bytes there (from one lane's thread at a time).
FileOutcome downloadInLanes(const HubFile& file, const std::string& url, const SourceMaker& makeSource,
                            const PartStoreMaker& makePart, const std::filesystem::path& partPath,
                            const std::function<void(std::uint64_t)>& onProgress = {},
                            std::uint64_t lanesFrom = kLanesFrom);
