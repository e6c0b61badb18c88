/*
 * Turns a hand-over into its record text and back. The two sender functions join the fields with
 * kHandOverSeparator. ReadHandOverRecord checks the COPYDATASTRUCT's data word and byte count,
 * cuts the text at its first NUL and splits it into five or nine fields.
 */
#include "ui/hand_over_record.h"

#include <array>
#include <initializer_list>

namespace vonu {

namespace {

std::wstring JoinFields(std::initializer_list<const std::wstring*> fields) {
    std::wstring text;
    for (const std::wstring* field : fields) {
        // Every field after the first gets one separator in front, so an empty field keeps its
        // place: an address a with only a cookie c gives a, three separators, c, one separator.
        if (field != *fields.begin()) text += kHandOverSeparator;
        text += *field;
    }
    return text;
}

}  // namespace

std::wstring HandOverRecordText(const HandOver& h) {
    return JoinFields({&h.address, &h.referrer, &h.fileName, &h.cookie, &h.userAgent});
}

std::wstring CommandLineRecordText(const HandOver& h, const HandOverChoices& c) {
    return JoinFields({&h.address, &h.referrer, &h.fileName, &h.cookie, &h.userAgent, &c.folder, &c.queue,
                       &c.checksum, &c.action});
}

std::optional<ReceivedHandOver> ReadHandOverRecord(const COPYDATASTRUCT* record) {
    if (!record || (record->dwData != kHandOverId && record->dwData != kCommandLineHandOverId)) return std::nullopt;
    const bool commandLine = record->dwData == kCommandLineHandOverId;
    if (record->cbData < 2 || record->cbData > kMaxHandOverBytes || !record->lpData) return std::nullopt;
    const auto* units = static_cast<const wchar_t*>(record->lpData);
    std::wstring_view text(units, record->cbData / 2);
    // When there is no NUL, find returns npos and substr keeps the whole view.
    text = text.substr(0, text.find(L'\0'));

    std::array<std::wstring, 9> fields;
    const size_t count = commandLine ? 9 : 5;
    size_t index = 0;
    for (;;) {
        const size_t end = text.find(kHandOverSeparator);
        fields[index] = std::wstring(text.substr(0, end));
        // The loop stops after the last separator or once count fields are filled. With more
        // fields than count, the last kept field ends at its separator and the rest are dropped.
        // With fewer, the remaining slots stay empty, as do fields 5 to 8 of a five-field record.
        if (end == std::wstring_view::npos || ++index == count) break;
        text.remove_prefix(end + 1);
    }
    ReceivedHandOver h;
    h.address = std::move(fields[0]);
    h.referrer = std::move(fields[1]);
    h.fileName = std::move(fields[2]);
    h.cookie = std::move(fields[3]);
    h.userAgent = std::move(fields[4]);
    h.choices = {std::move(fields[5]), std::move(fields[6]), std::move(fields[7]), std::move(fields[8])};
    h.fromCommandLine = commandLine;
    return h;
}

}  // namespace vonu
