/*
 * Tests the published-checksum helpers: ChecksumFileNames must list the checksum-file names to
 * look for beside a download in a fixed order, and DigestFromChecksumFile must pull the expected
 * digest for one file out of a checksum file's raw bytes. Each case gives the bytes, the kind of
 * checksum file they came from and the file's name, then compares the hex of the digest found. An
 * empty result means no value was accepted.
 */
#include "engine/published_checksum.h"

#include <gtest/gtest.h>

#include "model/text_encoding.h"

namespace vonu {
namespace {

const std::string kA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 "abc"
const std::string kB = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";  // SHA-256 ""
// Thirty-two hex digits, the length of an MD5 digest, so a SHA-256 file holding it is rejected for
// its length.
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

// Writes a byte-order mark, then two bytes per wchar_t, low byte first when little is true; the
// cases pass only ASCII text, so each character fits one unit.
std::string Utf16(const std::wstring& text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
        // For example L'a' (0x61) gives lo 0x61 and hi 0x00, written as 0x61 0x00 in little-endian
        // order and as 0x00 0x61 in big-endian order.
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST(PublishedChecksum, NamesInTheirOrder) {
    std::vector<std::wstring> names;
    // The name keeps its percent-encoding as given; the names for this one file come first, then
    // the two shared list names.
    for (const ChecksumFileName& n : ChecksumFileNames(L"a%20b.iso")) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a%20b.iso.sha256", L"a%20b.iso.sha256sum", L"a%20b.iso.sha512",
                                                 L"a%20b.iso.md5", L"SHA256SUMS", L"sha256sums.txt"}));
}

TEST(PublishedChecksum, WhatAChecksumFileSaysAboutTheFile) {
    // The last field marks a file about one file alone; the cases show a bare value without a name
    // is accepted only from such a file and rejected from a list.
    const ChecksumFileName one{L"f.iso.sha256", DigestAlgorithm::Sha256, true};
    const ChecksumFileName sums{L"SHA256SUMS", DigestAlgorithm::Sha256, false};
    const ChecksumFileName md5{L"f.iso.md5", DigestAlgorithm::Md5, true};
    std::string big;
    // Every line pairs kB with another name, so none of them matches f.iso.
    for (int i = 0; i < 100000; ++i) big += kB + "  file" + std::to_string(i) + ".bin\n";
    struct Case {
        const char* name;
        std::string bytes;
        ChecksumFileName from;
        std::wstring file;
        std::string want;  // hex; empty: none
    } const cases[] = {
        {"GNU text form", kA + "  f.iso\n", one, L"f.iso", kA},
        {"GNU binary form", kA + " *f.iso\n", sums, L"f.iso", kA},
        {"BSD form", "SHA256 (f.iso) = " + kA + "\n", sums, L"f.iso", kA},
        {"BSD form of another algorithm", "SHA512 (f.iso) = " + kA + "\n", sums, L"f.iso", ""},
        {"bare value in a file for one file", kA + "\n", one, L"f.iso", kA},
        {"bare value in a list", kA + "\n", sums, L"f.iso", ""},
        {"upper-case hex and CR LF", "# made by sha256sum\r\n" + std::string("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD") + "  f.iso\r\n", one, L"f.iso", kA},
        {"a name with spaces", kB + "  other.iso\n" + kA + "  my file.iso\n", sums, L"my file.iso", kA},
        {"a leading ./", kA + "  ./f.iso\n", sums, L"f.iso", kA},
        {"another file only", kA + "  g.iso\n", sums, L"f.iso", ""},
        {"a name that only ends the same", kA + "  xf.iso\n", sums, L"f.iso", ""},
        {"named twice, one value", kA + "  f.iso\n" + kA + " *f.iso\n", sums, L"f.iso", kA},
        {"named twice, two values", kA + "  f.iso\n" + kB + "  f.iso\n", sums, L"f.iso", ""},
        {"wrong length for the file's kind", kMd5 + "  f.iso\n", one, L"f.iso", ""},
        {"md5 file", kMd5 + "  f.iso\n", md5, L"f.iso", kMd5},
        {"an HTML error page served with 200", "<!DOCTYPE html><html><body>" + kA + "  f.iso</body></html>", one, L"f.iso", ""},
        {"UTF-16 little endian", Utf16(Utf8ToWide(kA + "  f.iso\r\n"), true), one, L"f.iso", kA},
        {"UTF-16 big endian", Utf16(Utf8ToWide(kA + "  f.iso\n"), false), one, L"f.iso", kA},
        {"UTF-8 mark and a name beyond ASCII", "\xEF\xBB\xBF" + kA + "  caf\xC3\xA9.iso\n", sums, L"caf\u00e9.iso", kA},
        // 100,000 lines are about 8 MB: only the first MiB is read.
        {"100,000 files, the one asked for first", kA + "  f.iso\n" + big, sums, L"f.iso", kA},
        {"100,000 files, the one asked for last", big + kA + "  f.iso\n", sums, L"f.iso", ""},
        {"past the 1 MiB read", std::string(kChecksumFileCap, '\n') + kA + "  f.iso\n", sums, L"f.iso", ""},
        {"two bare values", kA + "\n" + kB + "\n", one, L"f.iso", ""},
        {"a prefix is not a checksum file's form", "sha256:" + kA + "\n", one, L"f.iso", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ambiguous input, such as two different values for one name or two bare values, gives an
        // empty digest rather than either value.
        const ExpectedDigest d = DigestFromChecksumFile(c.bytes, c.from, c.file);
        EXPECT_EQ(WideToUtf8(HexText(d.bytes)), c.want);
    }
}

}  // namespace
}  // namespace vonu
