#include "engine/expired_address.h"

#include "model/text_case.h"

namespace vonu {

namespace {

// The media type of a Content-Type value, without its parameters and blanks, in lower case.
std::wstring MediaType(const std::wstring& contentType) {
    std::wstring type = contentType.substr(0, contentType.find(L';'));
    while (!type.empty() && (type.back() == L' ' || type.back() == L'\t')) type.pop_back();
    size_t first = 0;
    while (first < type.size() && (type[first] == L' ' || type[first] == L'\t')) ++first;
    return LowerAscii(std::wstring_view(type).substr(first));
}

}  // namespace

bool AnswerShowsExpiredAddress(uint32_t status, bool redirected, const std::wstring& contentType) {
    if (status == 401 || status == 403 || status == 404 || status == 410) return true;
    if (!redirected || status == 206 || status < 200 || status >= 300) return false;
    const std::wstring type = MediaType(contentType);
    return type == L"text/html" || type == L"application/xhtml+xml";
}

}  // namespace vonu
