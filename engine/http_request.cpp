/*
 * Sends one HTTP GET through WinHTTP for the download engine and turns every outcome into a status
 * code, a redirect address or one English sentence. SendGetFollowingRedirects calls SendGet once
 * per hop and releases the record between hops. SendGet registers its RequestRecord in the run's
 * open requests under the manager lock. A stop, the headers deadline and ReleaseRequest all close
 * the request handle under that same lock and set the record's closed flag, so the handle is
 * closed once. The header helpers read the answer that the record still holds, so call them before
 * ReleaseRequest.
 */
#include "engine/http_request.h"

#include <winhttp.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/http_errors.h"
#include "engine/http_session.h"
#include "engine/url.h"
#include "engine/wininet_handle.h"
#include "model/download_manager.h"
#include "model/hosts.h"
#include "model/text_case.h"

namespace vonu {

namespace {

constexpr DWORD kHeaderCap = 65536;      // characters kept of one response header
constexpr size_t kLocationCap = 16384;   // longest redirect address followed

// The extra headers are joined with CR LF, so a line break left in a referrer, cookie or agent
// value would begin a header line of its own; spaces keep each value on its one line.
std::wstring NoLineBreaks(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'\r' || c == L'\n') c = L' ';
    return s;
}

// The header's value; *whole is false when it was longer than the cap and has been cut.
std::wstring QueryHeader(HINTERNET request, DWORD id, bool* whole = nullptr,
                         const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX) {
    // Set first so that every early return, including the one for an absent header, reports an
    // uncut value.
    if (whole) *whole = true;
    if (!request) return {};
    // Wine knows no id for Content-Disposition: ask for it by name, which works everywhere.
    if (id == WINHTTP_QUERY_CONTENT_DISPOSITION) {
        id = WINHTTP_QUERY_CUSTOM;
        name = L"Content-Disposition";
    }
    DWORD bytes = 0;
    // With no buffer, this call fails with ERROR_INSUFFICIENT_BUFFER and writes the size it needs
    // in bytes; any other error (such as an absent header) or a zero size gives an empty value.
    WinHttpQueryHeaders(request, id, name, WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    // The size is in bytes, so divide by the wide character size; the extra slot holds the
    // terminator.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request, id, name, buffer.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
        return {};
    // After a successful call, bytes holds the length of the text itself.
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    // For example, a 70,000-character header keeps its first 65,536 characters and reports *whole
    // as false.
    if (text.size() > kHeaderCap) {
        text.resize(kHeaderCap);
        if (whole) *whole = false;
    }
    return text;
}

// A null handle is ignored, so callers may pass handles that were never opened or were already
// cleared.
void CloseWith(bool winInet, void* h) {
    if (!h) return;
    if (winInet)
        CloseWinInetHandle(h);
    else
        WinHttpCloseHandle(h);
}

// For example, 503 gives "HTTP 503: server error" and 400 gives only "HTTP 400".
std::wstring StatusSentence(DWORD status) {
    std::wstring text = L"HTTP " + std::to_wstring(status);
    if (status == 404) return text + L": file not found on the server";
    if (status == 403) return text + L": access denied";
    if (status == 416) return text + L": requested range not available";
    if (status >= 500) return text + L": server error";
    return text;
}

// Takes the first offered scheme in the order Negotiate, NTLM, Digest. For example, Basic|NTLM
// picks NTLM; when none of the three is offered, Basic is used.
DWORD ChooseAuthScheme(DWORD offered) {
    for (DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                         WINHTTP_AUTH_SCHEME_DIGEST})
        if (offered & scheme) return scheme;
    return WINHTTP_AUTH_SCHEME_BASIC;
}

// Each send reads this value; ScopedHeadersDeadline swaps it and later restores it.
std::atomic<uint32_t> g_headersDeadlineMs{kHeadersDeadlineMs};

// Closes the record's request at the deadline from a timer-queue thread, the way a stop
// closes it (under the lock that guards the record, at most once), so the call waiting for
// the headers returns: at once on Windows; under Wine only when the server sends or closes.
class HeadersDeadline {
public:
    HeadersDeadline(RequestRecord& record, uint32_t ms) : record_(record) {
        // If the timer cannot be created, timer_ stays null and Passed reports false, so that
        // request runs with no deadline.
        if (!CreateTimerQueueTimer(&timer_, nullptr, &Fire, this, ms, 0, WT_EXECUTEONLYONCE)) timer_ = nullptr;
    }
    // Fire uses this object and the record. The destructor ends the timer before either goes away,
    // including on the early returns inside SendGet's loop.
    ~HeadersDeadline() { (void)Passed(); }
    HeadersDeadline(const HeadersDeadline&) = delete;
    HeadersDeadline& operator=(const HeadersDeadline&) = delete;

    // Ends the timer, waiting for a callback that is running; true when it closed the request.
    bool Passed() {
        if (timer_) {
            // INVALID_HANDLE_VALUE makes the delete wait for a callback that is already running,
            // so fired_ is final when it is read below.
            DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
            timer_ = nullptr;
        }
        return fired_.load();
    }

private:
    static VOID CALLBACK Fire(PVOID self, BOOLEAN) {
        auto* d = static_cast<HeadersDeadline*>(self);
        // Fire takes the lock that ReleaseRequest and CloseOpenRequestsLocked use, so a handle
        // already closed by a stop or a release is not closed again.
        std::lock_guard guard(*d->record_.ownerLock);
        if (!d->record_.closed && d->record_.request) {
            WinHttpCloseHandle(d->record_.request);
            d->record_.closed = true;
        }
        // Set even when a stop closed the handle first, so the caller still reports a time-out, or
        // "Cancelled" when the cancel flag is set.
        d->fired_.store(true);
    }

    RequestRecord& record_;
    HANDLE timer_ = nullptr;
    std::atomic<bool> fired_{false};
};

// A failed WinHTTP call after a stop reads "Cancelled", whatever WinHTTP said.
std::wstring FailureText(const DownloadRun& run, DWORD code) {
    return run.cancel.load() ? std::wstring(L"Cancelled") : ErrorTextFor(code);
}

}  // namespace

// exchange returns the previous deadline, which the destructor puts back.
ScopedHeadersDeadline::ScopedHeadersDeadline(uint32_t ms) : saved_(g_headersDeadlineMs.exchange(ms)) {}
ScopedHeadersDeadline::~ScopedHeadersDeadline() { g_headersDeadlineMs.store(saved_); }

RequestRecord::~RequestRecord() { ReleaseRequest(*this); }

RequestHeaders HeadersOf(DownloadManager& m, const DownloadItem& item) {
    std::lock_guard guard(m.lock);
    // The download's validator is sent as ifRange. The fields are copied under the lock, so the
    // request works on a steady copy.
    return {item.referrer, item.cookie, item.userAgent, item.validator};
}

bool SendGet(DownloadManager& m, DownloadItem& item, const std::wstring& address, const std::wstring& originHost,
             int64_t rangeStart, int64_t rangeEnd, RequestRecord& record, DWORD& status,
             std::wstring& location, std::wstring& error) {
    return SendGet(m, item, HeadersOf(m, item), address, originHost, rangeStart, rangeEnd, record, status, location,
                   error);
}

bool SendGet(DownloadManager& m, DownloadRun& run, const RequestHeaders& requestHeaders, const std::wstring& address,
             const std::wstring& originHost, int64_t rangeStart, int64_t rangeEnd, RequestRecord& record,
             DWORD& status, std::wstring& location, std::wstring& error) {
    location.clear();
    status = 0;
    // Closes whatever an earlier use left in the record before the new connection replaces its
    // handles.
    ReleaseRequest(record);  // a record is used for one request at a time

    AddressParts parts;
    if (!CrackAddress(address, parts)) {
        error = L"Invalid address";
        return false;
    }
    const std::wstring path = RequestPath(parts.path);
    const std::wstring host = AsciiHost(parts.host);

    // Credentials written into the address go to the origin host only; everything else
    // (and an address without a user name) uses the site logins.
    const std::wstring currentHost = HostOfAddress(address);
    // sameHost decides whether the address's own credentials and the cookie may be sent.
    const bool sameHost = EqualsNoCase(currentHost, originHost);
    std::wstring user, password;
    if (sameHost && !parts.user.empty()) {
        user = parts.user;
        password = parts.password;
    } else if (auto login = LoginForHost(m, currentHost)) {
        user = login->user;
        password = login->password;
    }

    const std::wstring& referrer = requestHeaders.referrer;
    const std::wstring& cookie = requestHeaders.cookie;
    const std::wstring& userAgent = requestHeaders.userAgent;

    HINTERNET session = HttpSession();
    if (!session) {  // start-up opens it; this covers callers that run before (tools, tests)
        OpenHttpSession();
        session = HttpSession();
    }
    // The owner and the lock are filled in before connecting, so that ReleaseRequest can clean up
    // the connection after any failure below.
    record.owner = &run;
    record.ownerLock = &m.lock;
    record.winInet = false;
    record.address = address;
    record.connection = WinHttpConnect(session, host.c_str(), parts.port, 0);
    if (!record.connection) {
        error = FailureText(run, GetLastError());
        return false;
    }
    HINTERNET request = WinHttpOpenRequest(record.connection, L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) {
        error = FailureText(run, GetLastError());
        return false;
    }
    // WinHTTP must not follow redirects itself. Each hop returns to SendGetFollowingRedirects,
    // which checks the scheme and re-decides the cookie and the credentials for the new host.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);

    {
        // The cancel check and the registration happen under the stop's lock. Either the stop sees
        // this record in openRequests, or this code sees the flag, so no request can escape a
        // stop.
        std::lock_guard guard(m.lock);
        if (run.cancel.load()) {
            WinHttpCloseHandle(request);
            // record.request stays null, so ReleaseRequest will not close this handle a second
            // time.
            record.closed = true;
            error = L"Cancelled";
            return false;
        }
        record.request = request;
        run.openRequests.insert(&record);
    }

    std::wstring headers;
    // For example, start 1000 with end -1 sends "Range: bytes=1000-", and end 1999 sends "Range:
    // bytes=1000-1999".
    if (rangeStart >= 0) {
        headers += L"Range: bytes=" + std::to_wstring(rangeStart) + L"-";
        if (rangeEnd >= 0) headers += std::to_wstring(rangeEnd);
        headers += L"\r\n";
    }
    if (rangeStart >= 0 && !requestHeaders.ifRange.empty())
        headers += L"If-Range: " + NoLineBreaks(requestHeaders.ifRange) + L"\r\n";
    if (!referrer.empty()) headers += L"Referer: " + NoLineBreaks(referrer) + L"\r\n";
    if (!cookie.empty() && sameHost) headers += L"Cookie: " + NoLineBreaks(cookie) + L"\r\n";
    // Added to the handle with REPLACE, so it stays on the request for a resend after a 401 and
    // overrides the session's agent; the other headers go with each send call.
    if (!userAgent.empty()) {
        std::wstring line = L"User-Agent: " + NoLineBreaks(userAgent);
        WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(-1),
                                 WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    }

    const std::wstring pacUrl = SessionPacUrl();
    if (!pacUrl.empty()) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = pacUrl.c_str();
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO proxy{};
        // The proxy is resolved for this exact address. WinHTTP allocates the returned strings, so
        // they are freed with GlobalFree once the option is set.
        if (WinHttpGetProxyForUrl(session, address.c_str(), &options, &proxy)) {
            WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &proxy, sizeof proxy);
            if (proxy.lpszProxy) GlobalFree(proxy.lpszProxy);
            if (proxy.lpszProxyBypass) GlobalFree(proxy.lpszProxyBypass);
        }
    }

    bool credentialsSent = false;
    // The loop runs again only after a 401 has been answered with credentials, so it sends at most
    // twice.
    for (;;) {
        {
            // Armed before the send: Windows reads the answer's head in WinHttpReceiveResponse,
            // Wine already inside WinHttpSendRequest.
            HeadersDeadline deadline(record, g_headersDeadlineMs.load());
            const BOOL received =
                WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                   headers.empty() ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                   0) &&
                WinHttpReceiveResponse(request, nullptr);
            const DWORD failure = received ? ERROR_SUCCESS : GetLastError();
            // The deadline is checked before the send result, because a request that the deadline
            // closed also fails with some other code.
            if (deadline.Passed()) {
                error = FailureText(run, ERROR_WINHTTP_TIMEOUT);
                return false;
            }
            if (!received) {
                error = FailureText(run, failure);
                return false;
            }
        }
        DWORD code = 0, size = sizeof code;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
            error = FailureText(run, GetLastError());
            return false;
        }
        status = code;

        if (code == 401) {
            // Credentials were already sent and the site answered 401 again, so a third try would
            // get the same answer.
            if (credentialsSent) {
                error = L"The site did not accept the saved user name and password";
                return false;
            }
            if (user.empty()) {
                error = L"This site needs a user name and password. Add them in Options, Site logins.";
                return false;
            }
            DWORD offered = 0, first = 0, target = 0;
            // target tells whether the server or a proxy asked, and WinHttpSetCredentials needs
            // it.
            if (!WinHttpQueryAuthSchemes(request, &offered, &first, &target)) {
                error = FailureText(run, GetLastError());
                return false;
            }
            if (!WinHttpSetCredentials(request, target, ChooseAuthScheme(offered), user.c_str(),
                                       password.c_str(), nullptr)) {
                error = FailureText(run, GetLastError());
                return false;
            }
            credentialsSent = true;
            continue;
        }
        if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
            bool whole = true;
            location = HeaderValueAsUtf8(QueryHeader(request, WINHTTP_QUERY_LOCATION, &whole));
            if (location.empty()) {
                error = L"The server sent a redirect without an address";
                return false;
            }
            // Both the cut at 65,536 and the 16,384-character redirect limit reject the redirect,
            // rather than following a truncated address.
            if (!whole || location.size() > kLocationCap) {
                location.clear();
                error = L"The server sent a redirect address that is too long";
                return false;
            }
            return true;
        }
        // Any other answer below 400 (for example 200, 206 or 304) is final.
        if (code < 400) return true;
        error = StatusSentence(code);
        return false;
    }
}

bool SendGetFollowingRedirects(DownloadManager& m, DownloadItem& item, const std::wstring& address,
                               int64_t rangeStart, int64_t rangeEnd, RequestRecord& record, DWORD& status,
                               std::wstring& error) {
    return SendGetFollowingRedirects(m, item, HeadersOf(m, item), address, rangeStart, rangeEnd, record, status, error);
}

bool SendGetFollowingRedirects(DownloadManager& m, DownloadRun& run, const RequestHeaders& headers, const std::wstring& address,
                               int64_t rangeStart, int64_t rangeEnd, RequestRecord& record, DWORD& status,
                               std::wstring& error) {
    // The origin stays the first address's host for every hop, so a redirect to another host gets
    // neither the cookie nor the address's credentials.
    const std::wstring origin = HostOfAddress(address);
    std::wstring current = address;
    for (int redirects = 0;;) {
        std::wstring location;
        if (!SendGet(m, run, headers, current, origin, rangeStart, rangeEnd, record, status, location, error))
            return false;
        if (location.empty()) return true;
        std::wstring next = ResolveAddress(current, location);
        // Everything from '#' on is dropped, because a fragment is never sent to a server.
        next = next.substr(0, next.find(L'#'));
        // Only http and https are followed, and an https address never leads to plain http.
        if (!IsWebAddress(next) || (IsSecureWebAddress(current) && !IsSecureWebAddress(next))) {
            error = L"The server redirected to an address that is not secure";
            return false;
        }
        current = std::move(next);
        // Frees the previous hop's handles before the next SendGet opens new ones on the same
        // record.
        ReleaseRequest(record);
        if (run.cancel.load()) {
            error = L"Cancelled";
            return false;
        }
        // The counter rises after each redirect. Ten redirects are followed; on the 11th,
        // redirects becomes 11 and the call fails without sending.
        if (++redirects > 10) {
            error = L"The server redirected too many times";
            return false;
        }
    }
}

std::wstring HeaderText(const RequestRecord& record, DWORD headerId) {
    return QueryHeader(record.request, headerId);
}

std::wstring HeaderNamed(const RequestRecord& record, const wchar_t* name) {
    // There is no truncation flag here, so a caller cannot tell a header that was cut at the cap.
    return QueryHeader(record.request, WINHTTP_QUERY_CUSTOM, nullptr, name);
}

namespace {

// A strong entity tag: quoted; a weak one starts with "W/".
bool IsEntityTag(std::wstring_view v) { return v.size() >= 2 && v.front() == L'"' && v.back() == L'"'; }

}  // namespace

std::wstring AnswerValidator(const RequestRecord& record) {
    // A weak ETag fails IsEntityTag because it begins with W/, so the answer falls back to
    // Last-Modified.
    const std::wstring etag = QueryHeader(record.request, WINHTTP_QUERY_ETAG);
    if (IsEntityTag(etag)) return etag;
    return QueryHeader(record.request, WINHTTP_QUERY_LAST_MODIFIED);
}

bool AnswerIsAnotherFile(const std::wstring& validator, const RequestRecord& record) {
    // Only values of the same kind are compared. An ETag is never compared with a date, and a
    // missing value of that kind counts as the same file.
    if (validator.empty()) return false;
    if (IsEntityTag(validator)) {
        const std::wstring etag = QueryHeader(record.request, WINHTTP_QUERY_ETAG);
        return IsEntityTag(etag) && etag != validator;
    }
    const std::wstring date = QueryHeader(record.request, WINHTTP_QUERY_LAST_MODIFIED);
    return !date.empty() && date != validator;
}

std::wstring FinalAddress(const RequestRecord& record) {
    if (!record.request) return record.address;
    DWORD bytes = 0;
    // The same two-call size query as QueryHeader. Any failure falls back to the address that was
    // asked for.
    WinHttpQueryOption(record.request, WINHTTP_OPTION_URL, nullptr, &bytes);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return record.address;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    if (!WinHttpQueryOption(record.request, WINHTTP_OPTION_URL, buffer.data(), &bytes))
        return record.address;
    return std::wstring(buffer.data());
}

void ReleaseRequest(RequestRecord& record) {
    // A record that holds nothing is left as it is, so ReleaseRequest may be called any number of
    // times.
    if (!record.owner && !record.connection && !record.request) return;
    void* request = nullptr;
    if (record.owner) {
        std::lock_guard guard(*record.ownerLock);
        record.owner->openRequests.erase(&record);
        // A stop may have closed the handle already under this lock; in that case only the
        // registration is removed here.
        if (!record.closed) request = record.request;
        record.closed = true;
    } else if (!record.closed) {
        request = record.request;  // never registered, so no canceller can close it
    }
    CloseWith(record.winInet, request);
    // A stop never closes a WinHTTP connection, so the connection is always closed here, after the
    // request.
    CloseWith(record.winInet, record.connection);
    record.owner = nullptr;
    record.ownerLock = nullptr;
    record.connection = nullptr;
    record.request = nullptr;
    // Every field goes back to its default, so the record can be used for the next request.
    record.closed = false;
    record.winInet = false;
    record.address.clear();
}

void CloseOpenRequests(DownloadManager& m, DownloadItem& item) {
    std::lock_guard guard(m.lock);
    CloseOpenRequestsLocked(item);
}

void CloseOpenRequestsLocked(DownloadItem& item) {
    // The caller holds the manager lock. Each handle is marked closed, so ReleaseRequest and the
    // deadline do not close it again.
    for (RequestRecord* r : item.openRequests) {
        if (r->closed) continue;
        if (r->request) {
            CloseWith(r->winInet, r->request);
            r->closed = true;
        } else if (r->winInet && r->connection) {
            CloseWinInetHandle(r->connection);
            r->connection = nullptr;
            r->closed = true;
        }
    }
}

}  // namespace vonu
