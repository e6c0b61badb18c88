// How a later run of a download tells an address that no longer leads to its file (a signed
// or session link past its expiry) from a file that changed on the server: the address of a
// download whose bytes it already served now answers with a refusal or sends the request on
// to a web page. Such a run ends at once with kAddressExpired and keeps every byte it has;
// a fresh address for the same file (ui/ and manager/ match one) lets it resume.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vonu {

// The sentence of a run whose address has expired.
inline constexpr wchar_t kAddressExpired[] =
    L"The address has expired. Open the page again in your browser, or use Refresh address.";

// True when the final answer to a request for a download's bytes says its address has
// expired: status 401, 403, 404 or 410, or, after at least one redirect, an answer that is not
// a 206 and whose Content-Type is an HTML page (a sign-in or landing page). Only meaningful for
// a download whose earlier run already got bytes from the address; the caller checks that.
bool AnswerShowsExpiredAddress(uint32_t status, bool redirected, const std::wstring& contentType);

}  // namespace vonu
