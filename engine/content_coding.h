// Whether an answer's body is the file's own bytes as far as its Content-Encoding says. The
// engine never asks for a content coding (it sends no Accept-Encoding), so a gzip, br or
// deflate answer comes from a server or proxy that compresses regardless; its bytes are not
// the file's and must never be written where the file's belong. Any thread.
#pragma once

#include <string_view>

namespace vonu {

// The Content-Encoding value names no coding but "identity": empty, "identity", or a list
// of nothing else (blanks and empty list items allowed). Any other coding, known or not, is
// false.
bool IsIdentityCoding(std::wstring_view contentEncoding);

}  // namespace vonu
