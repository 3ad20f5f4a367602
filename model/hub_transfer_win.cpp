/*
 * Downloads over WinHTTP and stores the bytes in part files hashed with CNG. WinHttpSource::get
 * checks the address, splits the URL, opens a connection and request on the shared session, and
 * sends an optional Range header. It then fills the reply from the status and custom headers, lets
 * `wanted` decide whether the body is read, and hands the body to `piece` chunk by chunk while
 * polling `stopped`. WindowsPartFile keeps one append handle and a running SHA-256 that is seeded
 * from the file's current bytes when first needed, extended by each append, dropped by clear, and
 * read out from a duplicate so it keeps running.
 */
#include "model/hub_transfer_win.h"

#include <chrono>
#include <thread>
#include <vector>

#include "diag/encoding.h"
#include "model/download_plan.h"

namespace {

// Size of the buffer given to each WinHttpReadData call; the stop flag is checked once per such
// read.
constexpr DWORD kReadPiece = 128 * 1024;
// Passed as the receive timeout, so a read that gets no data for this long fails and the body ends
// as Cut.
constexpr int kStallMilliseconds = 20'000;

// A header's value as text ("" when absent): sizes past 4 GB do not fit
// WINHTTP_QUERY_FLAG_NUMBER.
std::string header(HINTERNET request, DWORD query, const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX) {
    // The first query passes no buffer only to learn the needed size in bytes; it is expected to
    // fail with ERROR_INSUFFICIENT_BUFFER, and any other outcome, or a size of zero, counts as an
    // absent header.
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, query, name, WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    // One spare wide character beyond the reported byte count leaves room for the terminator the
    // second query writes; the resize then trims to the byte count that query reports.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, query, name, value.data(), &bytes, WINHTTP_NO_HEADER_INDEX)) return {};
    value.resize(bytes / sizeof(wchar_t));
    return toUtf8(value);
}

// Takes the leading decimal digits and stops at the first other character, so "206" gives 206,
// "12-99/100" gives 12, and "" or a leading non-digit gives 0.
std::uint64_t number(const std::string& text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

// The session is shared by every get; when both WinHttpOpen attempts fail it stays null and each
// get returns Cut at once.
WinHttpSource::WinHttpSource(std::function<bool()> stopAsked)
    : stopped(std::move(stopAsked)),
      session(WinHttpOpen(L"Vornika", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0)) {
    // Before Windows 8.1 the automatic proxy type is unknown: the default one serves.
    if (!session)
        session.reset(WinHttpOpen(L"Vornika", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
}

// Sleeps in 100 ms steps so a stop asked during the wait is seen within about a tenth of a second;
// false when stopped, true when the whole time passed without a stop.
bool WinHttpSource::wait(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (stopped()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return !stopped();
}

BodyEnd WinHttpSource::get(const std::string& url, ByteRange range, HttpReply& reply,
                           const std::function<bool(const HttpReply&)>& wanted,
                           const std::function<bool(std::string_view)>& piece) {
    // The reply is reset first, so even an early Cut leaves no fields from an earlier request.
    reply = {};
    if (!session || !isAllowedHubAddress(url)) return BodyEnd::Cut;
    const std::wstring address = fromUtf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // Lengths of -1 make WinHttpCrackUrl point into `address` instead of copying, so host and path
    // are copied out while `address` still lives.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts)) return BodyEnd::Cut;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // The extra info (query string) stays with the path, so the request carries it.
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    const UniqueInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return BodyEnd::Cut;
    const UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                    secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return BodyEnd::Cut;
    // Name resolution and connecting may not hang; a read may wait this long for a byte.
    WinHttpSetTimeouts(request.get(), 15'000, 15'000, 30'000, kStallMilliseconds);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
    // With identity encoding the body bytes are the stored bytes, so Content-Length and the byte
    // range count the same bytes that get appended.
    std::wstring headers = L"Accept-Encoding: identity\r\n";
    // range.to is exclusive while the HTTP end is inclusive: from 100 to 200 becomes
    // "bytes=100-199"; to 0 leaves the end open ("bytes=100-"); both 0 send no Range header.
    if (range.from > 0 || range.to > 0) {
        headers += L"Range: bytes=" + std::to_wstring(range.from) + L"-";
        if (range.to > 0) headers += std::to_wstring(range.to - 1);
        headers += L"\r\n";
    }
    if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return BodyEnd::Cut;

    // A missing status header parses as 0.
    reply.status = static_cast<int>(number(header(request.get(), WINHTTP_QUERY_STATUS_CODE)));
    reply.errorCode = header(request.get(), WINHTTP_QUERY_CUSTOM, L"X-Error-Code");
    reply.rateLimit = header(request.get(), WINHTTP_QUERY_CUSTOM, L"RateLimit");
    // "bytes START-END/TOTAL"
    const std::string contentRange = header(request.get(), WINHTTP_QUERY_CONTENT_RANGE);
    // The text after the space starts with START and number stops at the dash, so "bytes
    // 500-999/2000" sets rangeStart to 500; without Content-Range it keeps the reset value.
    if (const std::size_t space = contentRange.find(' '); space != std::string::npos) reply.rangeStart = number(contentRange.substr(space + 1));
    // A declined reply is not read and still ends as Complete; the caller judges it by its fields.
    if (!wanted(reply)) return BodyEnd::Complete;

    const std::string length = header(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    // Without Content-Length any amount of body counts as complete; with it, the received count
    // must match exactly.
    const std::uint64_t expected = length.empty() ? 0 : number(length);
    std::uint64_t received = 0;
    std::vector<char> buffer(kReadPiece);
    while (true) {
        // Stopped comes both from the stop flag and from `piece` refusing a chunk.
        if (stopped()) return BodyEnd::Stopped;
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), kReadPiece, &read)) return BodyEnd::Cut;
        // A zero-byte read marks the end of the body.
        if (read == 0) break;
        received += read;
        if (!piece(std::string_view(buffer.data(), read))) return BodyEnd::Stopped;
    }
    return length.empty() || received == expected ? BodyEnd::Complete : BodyEnd::Cut;
}

WindowsPartFile::WindowsPartFile(std::filesystem::path where) : path(std::move(where)) {}

// The handle is opened once and reused; OPEN_ALWAYS keeps an existing file's bytes or creates an
// empty one, and FILE_SHARE_READ lets startHash read the file while this handle is open.
bool WindowsPartFile::open() {
    if (file) return true;
    file = ownHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// Taken from the path's attributes, not the handle, so it works before open(); a missing file
// reads as 0.
std::uint64_t WindowsPartFile::size() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool WindowsPartFile::append(std::string_view bytes) {
    // The hash is seeded before the first write, so it covers what an earlier run left plus these
    // bytes; if seeding fails nothing is written.
    if (!open() || (digestWanted && !running && !startHash())) return false;
    LARGE_INTEGER end{};
    // Every write goes to the current end, so between clears the file only grows.
    if (!SetFilePointerEx(file.get(), end, nullptr, FILE_END)) return false;
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return false;
    // Bytes are hashed only after being written in full, keeping the running hash equal to the
    // file's contents; when no hash is running nothing is hashed.
    return !running || BCryptHashData(running.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0) == 0;
}

// Dropping the hash first makes the next append or sha256 seed a new one over the emptied file.
bool WindowsPartFile::clear() {
    if (!open()) return false;
    running.reset();
    LARGE_INTEGER start{};
    return SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

// The algorithm provider is opened once and reused for every hash.
bool WindowsPartFile::startHash() {
    if (!algorithm) {
        BCRYPT_ALG_HANDLE raw = nullptr;
        if (BCryptOpenAlgorithmProvider(&raw, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return false;
        algorithm.reset(raw);
    }
    BCRYPT_HASH_HANDLE raw = nullptr;
    if (BCryptCreateHash(algorithm.get(), &raw, nullptr, 0, nullptr, 0, 0) != 0) return false;
    UniqueHash hash(raw);
    // A separate read-only handle allowing write sharing, so it opens while `file` holds write
    // access; a file not there yet seeds a hash of nothing, while any other open failure fails.
    const UniqueHandle reader = ownHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (reader) {
        std::vector<unsigned char> buffer(1 << 20);
        while (true) {
            DWORD read = 0;
            if (!ReadFile(reader.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
            if (read == 0) break;
            if (BCryptHashData(hash.get(), buffer.data(), read, 0) != 0) return false;
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // running is replaced only after the whole file was read, so a failed read leaves no
    // half-seeded hash.
    running = std::move(hash);
    return true;
}

// 64 lowercase hex characters, or "" when hashing cannot start or finish.
std::string WindowsPartFile::sha256() {
    if (!running && !startHash()) return {};
    // The running hash goes on; a copy of it is finished.
    BCRYPT_HASH_HANDLE raw = nullptr;
    if (BCryptDuplicateHash(running.get(), &raw, nullptr, 0, 0) != 0) return {};
    const UniqueHash copy(raw);
    unsigned char digest[32];
    if (BCryptFinishHash(copy.get(), digest, sizeof(digest), 0) != 0) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Two hex digits per byte, high nibble first.
    for (const unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}
