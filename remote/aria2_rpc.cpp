/*
 * Answers aria2-style JSON-RPC requests against the download manager. AnswerRpc checks the size
 * and parses the text, then passes a single request, or each one in a batch, to AnswerOne, which
 * wraps the Dispatcher's outcome in a reply object. The Dispatcher checks the method name and the
 * token, then routes to a handler; the handlers that change downloads or read settings run their
 * work through the context's runOnUi and answer NotRun when that returns false. One Dispatcher
 * serves a whole batch, so its wrongToken flag covers every request in it. The context's touched
 * list records each id a call changed, and its removed list keeps recent removals for the status
 * calls.
 */
#include "remote/aria2_rpc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "engine/speed_limiter.h"
#include "l10n/localization.h"
#include "manager/control.h"
#include "model/checksum.h"
#include "model/hosts.h"
#include "model/json_value.h"
#include "model/text_encoding.h"
#include "model/version.h"
#include "ui/add_without_dialog.h"
#include "ui/main_window_state.h"
#include "ui/progress_windows.h"

namespace vonu {
namespace {

// The standard JSON-RPC 2.0 codes for a parse error, an invalid request, an unknown method and bad
// parameters.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kAria2Error = 1;  // aria2 answers its own failures with code 1

// A failure to answer with; a default-built one carries aria2's own code.
struct RpcError {
    int code = kAria2Error;
    std::string message;
};

// A JSON value already written out, or the error to answer with.
using Outcome = std::variant<std::string, RpcError>;

// The text as a JSON string literal, quotes and escapes included, since AppendJsonString writes
// whole literals (AnswerOne uses it for array elements too).
std::string Quoted(std::wstring_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// The message is kept as UTF-8 and widened here only so that AppendJsonString can escape it.
std::string ErrorObject(const RpcError& e) {
    std::string out = "{\"code\":" + std::to_string(e.code) + ",\"message\":";
    AppendJsonString(out, Utf8ToWide(e.message));
    return out + "}";
}

// Echoes the request's id. A string comes back quoted, and a whole number below 1e15 comes back as
// plain digits (7.0 gives "7"). Any other number is printed with 17 significant digits, so it
// reads back as the same double. A missing id, or one of any other kind, gives null.
std::string IdText(const JsonValue* id) {
    if (!id) return "null";
    switch (id->kind) {
        case JsonValue::Kind::String:
            return Quoted(id->text);
        case JsonValue::Kind::Number: {
            if (std::isfinite(id->number) && id->number == std::floor(id->number) && std::fabs(id->number) < 1e15)
                return std::to_string(static_cast<long long>(id->number));
            char text[40];
            snprintf(text, sizeof text, "%.17g", id->number);
            return text;
        }
        default:
            return "null";
    }
}

// The reply for a failed call, with the same field order as a successful reply in AnswerOne.
std::string ErrorReply(const std::string& id, const RpcError& e) {
    return "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"error\":" + ErrorObject(e) + "}";
}

// Every name this answers. Invoke rejects any other name, and system.listMethods lists these in
// this order.
const std::vector<std::wstring>& Methods() {
    static const std::vector<std::wstring> names = {
        L"aria2.addUri",      L"aria2.remove",        L"aria2.forceRemove",    L"aria2.pause",
        L"aria2.forcePause",  L"aria2.pauseAll",      L"aria2.forcePauseAll",  L"aria2.unpause",
        L"aria2.unpauseAll",  L"aria2.tellStatus",    L"aria2.tellActive",     L"aria2.tellWaiting",
        L"aria2.tellStopped", L"aria2.getGlobalStat", L"aria2.getGlobalOption", L"aria2.changeGlobalOption",
        L"aria2.getVersion",  L"system.listMethods",  L"system.listNotifications", L"system.multicall",
    };
    return names;
}

// Worded as aria2 words it, with the GID as the client sent it.
RpcError NotFound(std::wstring_view gid) { return {kAria2Error, "GID " + WideToUtf8(gid) + " is not found"}; }
// Used whenever runOnUi returns false, which means the work did not run.
RpcError NotRun() { return {kAria2Error, "Vonu is closing: the call was not carried out."}; }
RpcError BadParams(const char* what) { return {kInvalidParams, what}; }

// An option's value as aria2 clients send it: a string, or now and then a number or a bool.
std::wstring OptionText(const JsonValue& v) {
    // A number is truncated toward zero by the cast (4.9 gives "4"). A null, an object or an array
    // gives an empty text.
    switch (v.kind) {
        case JsonValue::Kind::String:
            return v.text;
        case JsonValue::Kind::Number:
            return std::to_wstring(static_cast<long long>(v.number));
        case JsonValue::Kind::Bool:
            return v.boolean ? L"true" : L"false";
        default:
            return L"";
    }
}

// Accepts a drive form such as "C:\x" or "C:/x" (at least three characters), or a path that starts
// with two backslashes. A relative "downloads" or a rooted "\downloads" is rejected.
bool FullPath(const std::wstring& folder) {
    return (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
           folder.starts_with(L"\\\\");
}

class Dispatcher {
public:
    explicit Dispatcher(RpcContext& c) : c_(c) {}

    // Set by any call without a matching token and never cleared, so a single bad call marks the
    // whole batch's reply.
    bool wrongToken = false;
    // Cleared by AnswerOne before each request, so ignoredOptions lists only the options of that
    // request.
    std::vector<std::wstring> ignored;  // options of the current request Vonu does not have

    // Multicall is handled before the token check because each inner call carries and checks its
    // own token. An unknown name fails before the token is checked. The token must be the first
    // parameter. The remaining parameters reach the handler as pointers into the parsed request,
    // so they are only valid while that request is alive.
    Outcome Invoke(const std::wstring& method, const JsonValue* params, bool insideMulticall) {
        if (method == L"system.multicall") {
            if (insideMulticall) return RpcError{kInvalidRequest, "A multicall cannot hold another multicall."};
            return Multicall(params);
        }
        if (std::find(Methods().begin(), Methods().end(), method) == Methods().end())
            return RpcError{kMethodNotFound, "Method not found."};
        // Every other call starts with the token.
        if (!params || !params->IsArray() || params->items.empty() || !params->items[0].IsString() ||
            !TokenMatches(WideToUtf8(params->items[0].text), c_.secret)) {
            wrongToken = true;
            return RpcError{kAria2Error, "Unauthorized"};
        }
        std::vector<const JsonValue*> args;
        for (size_t i = 1; i < params->items.size(); ++i) args.push_back(&params->items[i]);
        return Call(method, args);
    }

private:
    // Takes one array of {methodName, params} objects and answers the calls in order. A failed
    // call does not stop the others. A result is wrapped in a one-element array, while an error is
    // a bare error object, so the client can tell them apart.
    Outcome Multicall(const JsonValue* params) {
        if (!params || !params->IsArray() || params->items.size() != 1 || !params->items[0].IsArray())
            return BadParams("system.multicall takes one array of calls.");
        const std::vector<JsonValue>& calls = params->items[0].items;
        if (calls.size() > kMaxRpcCalls) return RpcError{kInvalidRequest, "More than 1000 calls in one multicall."};
        std::string out = "[";
        for (const JsonValue& call : calls) {
            if (out.size() > 1) out += ',';
            const JsonValue* name = call.IsObject() ? call.Find(L"methodName") : nullptr;
            if (!name || !name->IsString()) {
                out += ErrorObject({kInvalidRequest, "A call without methodName."});
                continue;
            }
            // insideMulticall is true here, so a nested system.multicall is refused instead of
            // recursing.
            const Outcome r = Invoke(name->text, call.Find(L"params"), true);
            if (const auto* e = std::get_if<RpcError>(&r))
                out += ErrorObject(*e);
            else
                out += "[" + std::get<std::string>(r) + "]";
        }
        return out + "]";
    }

    // Invoke has already handled system.multicall and rejected unknown names, so the only method
    // that reaches the end of this chain is system.listMethods.
    Outcome Call(const std::wstring& method, const std::vector<const JsonValue*>& a) {
        if (method == L"aria2.addUri") return AddUri(a);
        if (method == L"aria2.remove" || method == L"aria2.forceRemove") return Remove(a);
        if (method == L"aria2.pause" || method == L"aria2.forcePause") return PauseOrUnpause(a, true);
        if (method == L"aria2.unpause") return PauseOrUnpause(a, false);
        if (method == L"aria2.pauseAll" || method == L"aria2.forcePauseAll") {
            // Both pauseAll variants stop every download on the user-interface thread and always
            // answer "OK".
            if (!c_.runOnUi([this](MainWindow*) { StopAll(c_.manager); })) return NotRun();
            return std::string("\"OK\"");
        }
        if (method == L"aria2.unpauseAll") return UnpauseAll();
        if (method == L"aria2.tellStatus") return TellStatus(a);
        if (method == L"aria2.tellActive") return TellList(StatusList::Active, a, 0);
        if (method == L"aria2.tellWaiting") return TellList(StatusList::Waiting, a, 2);
        if (method == L"aria2.tellStopped") return TellList(StatusList::Stopped, a, 2);
        if (method == L"aria2.getGlobalStat") return GlobalStat();
        if (method == L"aria2.getGlobalOption") return GlobalOption();
        if (method == L"aria2.changeGlobalOption") return ChangeGlobalOption(a);
        if (method == L"aria2.getVersion")
            return "{\"version\":" + Quoted(kVersion) + ",\"enabledFeatures\":[\"HTTPS\",\"Async DNS\"]}";
        if (method == L"system.listNotifications")
            return std::string(
                "[\"aria2.onDownloadStart\",\"aria2.onDownloadPause\",\"aria2.onDownloadStop\","
                "\"aria2.onDownloadComplete\",\"aria2.onDownloadError\"]");
        std::string out = "[";  // system.listMethods
        for (const std::wstring& name : Methods()) {
            if (out.size() > 1) out += ',';
            out += Quoted(name);
        }
        return out + "]";
    }

    // The id of the GID in the first argument, when the list holds that download.
    std::variant<int32_t, RpcError> Existing(const std::vector<const JsonValue*>& a) {
        // Both a GID that does not decode and one whose download is no longer listed give the same
        // not-found error.
        if (a.empty() || !a[0]->IsString()) return BadParams("A GID is expected.");
        const std::optional<int32_t> id = IdOfGid(a[0]->text);
        if (!id || !StatusOf(c_.manager, *id)) return NotFound(a[0]->text);
        return *id;
    }

    // Only the first string that is a download address with a non-empty host is used, and any
    // later addresses are dropped. Each option is checked before anything is added, so a bad dir
    // or checksum refuses the whole call.
    Outcome AddUri(const std::vector<const JsonValue*>& a) {
        if (a.empty() || !a[0]->IsArray()) return BadParams("aria2.addUri takes an array of addresses.");
        std::wstring address;
        for (const JsonValue& uri : a[0]->items)
            if (uri.IsString() && IsDownloadAddress(uri.text) && !HostOfAddress(uri.text).empty()) {
                address = uri.text;
                break;
            }
        if (address.empty()) return RpcError{kAria2Error, "No http, https or ftp address to download."};
        DownloadOptions options;
        bool paused = false;
        if (a.size() > 1 && a[1]->IsObject()) {
            for (const auto& [name, value] : a[1]->members) {
                const std::wstring text = OptionText(value);
                if (name == L"dir") {
                    if (!FullPath(text)) return RpcError{kAria2Error, "The dir option must be a full path."};
                    options.folder = text;
                } else if (name == L"out") {
                    options.fileName = text;
                    options.keepName = !text.empty();
                } else if (name == L"split" || name == L"max-connection-per-server") {
                    // A value that is not a number parses to 0, which the clamp raises to 1; "64"
                    // becomes 32. When both options are given, the larger of them wins.
                    const long n = wcstol(text.c_str(), nullptr, 10);
                    options.connections = std::max(options.connections, static_cast<int32_t>(std::clamp(n, 1L, 32L)));
                } else if (name == L"pause") {
                    // Only "true" pauses; a JSON true arrives here as "true" through OptionText.
                    paused = text == L"true";
                } else if (name == L"referer") {
                    options.referrer = text;
                } else if (name == L"user-agent") {
                    options.userAgent = text;
                } else if (name == L"checksum") {
                    // aria2 writes "sha-256=hex"; the checksum reader takes "sha-256:hex".
                    std::wstring typed = text;
                    // Only the first '=' becomes ':'; the rest of the text is kept as it is.
                    if (const size_t eq = typed.find(L'='); eq != std::wstring::npos) typed[eq] = L':';
                    const ChecksumParse parsed = ParseChecksum(typed);
                    if (!parsed.ok) return RpcError{kAria2Error, WideToUtf8(parsed.error)};
                    options.checksum = typed;
                } else {
                    // An unknown option does not stop the add; its name is returned in the reply's
                    // ignoredOptions.
                    ignored.push_back(name);
                }
            }
        }
        int32_t id = 0;
        // The add runs on the user-interface thread. The window may be null, and then only the add
        // happens. The balloon shows the name after the last backslash of the new download's path,
        // or the address when no status is found.
        const bool ran = c_.runOnUi([&](MainWindow* w) {
            id = AddWithoutDialog(c_.manager, address, options, paused ? AddAction::Idle : AddAction::Start, 0,
                                  c_.dataFolder);
            if (!w) return;
            RefreshList(*w);
            const std::optional<RemoteStatus> s = StatusOf(c_.manager, id);
            const std::wstring shown = s ? s->path.substr(s->path.find_last_of(L'\\') + 1) : address;
            ShowMainWindowBalloon(*w, Translate(L"Added from remote control"), shown);
        });
        if (!ran) return NotRun();
        c_.touched.push_back(id);
        return Quoted(GidOf(id));
    }

    // The status is read before RemoveDownload, so the remembered entry keeps the last path and
    // sizes. It is then marked "removed" with no speed or connections. TellStatus, TellList and
    // GlobalStat read it from c_.removed, which drops its oldest entry once it holds more than
    // kRemovedMemory.
    Outcome Remove(const std::vector<const JsonValue*>& a) {
        const auto found = Existing(a);
        if (const auto* e = std::get_if<RpcError>(&found)) return *e;
        const int32_t id = std::get<int32_t>(found);
        std::optional<RemoteStatus> last;
        const bool ran = c_.runOnUi([&](MainWindow* w) {
            last = StatusOf(c_.manager, id);
            if (w) CloseProgressWindow(*w, id);
            RemoveDownload(c_.manager, id, false);
            if (w) RefreshList(*w);
        });
        if (!ran) return NotRun();
        if (last) {
            last->status = L"removed";
            last->downloadSpeed = 0;
            last->connections = 0;
            c_.removed.push_back(*last);
            if (c_.removed.size() > kRemovedMemory) c_.removed.pop_front();
        }
        c_.touched.push_back(id);
        return Quoted(GidOf(id));
    }

    // pause: an active or waiting download stops; unpause: a paused one starts.
    Outcome PauseOrUnpause(const std::vector<const JsonValue*>& a, bool pause) {
        // The status is read again on the user-interface thread, because it may have changed after
        // Existing looked it up.
        const auto found = Existing(a);
        if (const auto* e = std::get_if<RpcError>(&found)) return *e;
        const int32_t id = std::get<int32_t>(found);
        bool changed = false;
        const bool ran = c_.runOnUi([&](MainWindow* w) {
            const std::optional<RemoteStatus> s = StatusOf(c_.manager, id);
            if (!s) return;
            if (pause && (s->status == L"active" || s->status == L"waiting"))
                StopDownload(c_.manager, id);
            else if (!pause && s->status == L"paused")
                StartDownload(c_.manager, id);
            else
                return;
            changed = true;
            if (w) RefreshList(*w);
        });
        if (!ran) return NotRun();
        // Reached when the download is in a state the request cannot act on, for example a
        // finished download sent to pause.
        if (!changed)
            return RpcError{kAria2Error, "GID " + WideToUtf8(GidOf(id)) + (pause ? " cannot be paused now"
                                                                                  : " cannot be unpaused now")};
        c_.touched.push_back(id);
        return Quoted(GidOf(id));
    }

    // Starts every waiting entry whose status is "paused" and answers "OK" even when none were
    // paused.
    Outcome UnpauseAll() {
        const bool ran = c_.runOnUi([this](MainWindow* w) {
            for (const RemoteStatus& s : StatusesIn(c_.manager, StatusList::Waiting))
                if (s.status == L"paused") StartDownload(c_.manager, s.id);
            if (w) RefreshList(*w);
        });
        if (!ran) return NotRun();
        return std::string("\"OK\"");
    }

    // The string entries of the array at index at. Entries that are not strings are skipped, and a
    // missing or non-array argument gives an empty list.
    static std::vector<std::wstring> Keys(const std::vector<const JsonValue*>& a, size_t at) {
        std::vector<std::wstring> keys;
        if (a.size() > at && a[at]->IsArray())
            for (const JsonValue& k : a[at]->items)
                if (k.IsString()) keys.push_back(k.text);
        return keys;
    }

    // Does not use Existing, because a GID missing from the list can still be answered from the
    // remembered removals.
    Outcome TellStatus(const std::vector<const JsonValue*>& a) {
        if (a.empty() || !a[0]->IsString()) return BadParams("A GID is expected.");
        const std::optional<int32_t> id = IdOfGid(a[0]->text);
        std::optional<RemoteStatus> s = id ? StatusOf(c_.manager, *id) : std::nullopt;
        if (!s && id)
            for (const RemoteStatus& r : c_.removed)
                if (r.id == *id) s = r;
        if (!s) return NotFound(a[0]->text);
        std::string out;
        AppendStatusJson(out, *s, Keys(a, 1));
        return out;
    }

    // tellActive(keys), tellWaiting(offset, num, keys), tellStopped(offset, num, keys). A
    // negative offset counts from the end and lists backwards, as aria2 does.
    Outcome TellList(StatusList list, const std::vector<const JsonValue*>& a, size_t keysAt) {
        std::vector<RemoteStatus> all = StatusesIn(c_.manager, list);
        // Remembered removals follow the stopped downloads, so an offset counts across both.
        if (list == StatusList::Stopped) all.insert(all.end(), c_.removed.begin(), c_.removed.end());
        std::vector<const RemoteStatus*> shown;
        if (keysAt == 0) {
            for (const RemoteStatus& s : all) shown.push_back(&s);
        } else {
            if (a.size() < 2 || !a[0]->IsNumber() || !a[1]->IsNumber())
                return BadParams("An offset and a number are expected.");
            const long long count = static_cast<long long>(all.size());
            long long offset = static_cast<long long>(a[0]->number);
            // A negative num is treated as 0, which lists nothing.
            const long long num = std::max(0LL, static_cast<long long>(a[1]->number));
            if (offset >= 0) {
                for (long long i = offset; i < count && i < offset + num; ++i) shown.push_back(&all[static_cast<size_t>(i)]);
            } else {
                for (long long i = count + offset; i >= 0 && i < count && count + offset - i < num; --i)
                    shown.push_back(&all[static_cast<size_t>(i)]);
            }
        }
        const std::vector<std::wstring> keys = Keys(a, keysAt);
        std::string out = "[";
        for (const RemoteStatus* s : shown) {
            if (out.size() > 1) out += ',';
            AppendStatusJson(out, *s, keys);
        }
        return out + "]";
    }

    // Reads the list under the manager lock instead of on the user-interface thread. Queued and
    // stopped downloads count as waiting, and every other state counts as stopped, as do the
    // remembered removals. As in aria2, every figure is sent as a string.
    Outcome GlobalStat() {
        int64_t speed = 0, active = 0, waiting = 0, stopped = 0;
        {
            std::lock_guard guard(c_.manager.lock);
            for (const auto& item : c_.manager.downloads) {
                switch (item->state) {
                    case DownloadState::Downloading:
                        ++active;
                        speed += static_cast<int64_t>(item->speed);
                        break;
                    case DownloadState::Queued:
                    case DownloadState::Stopped:
                        ++waiting;
                        break;
                    default:
                        ++stopped;
                }
            }
        }
        stopped += static_cast<int64_t>(c_.removed.size());
        auto n = [](int64_t v) {
            std::string text = "\"";
            text += std::to_string(v);
            text += '"';
            return text;
        };
        return "{\"downloadSpeed\":" + n(speed) + ",\"uploadSpeed\":\"0\",\"numActive\":" + n(active) +
               ",\"numWaiting\":" + n(waiting) + ",\"numStopped\":" + n(stopped) +
               ",\"numStoppedTotal\":" + n(stopped) + "}";
    }

    Outcome GlobalOption() {
        int64_t limit = 0;
        uint32_t maxActive = 0;
        std::wstring dir;
        // Settings are written on the user-interface thread; read them there too.
        const bool ran = c_.runOnUi([&](MainWindow*) {
            // Bytes per second: 500 KB with the limiter on gives 512000. With the limiter off, or
            // a limit of zero or less, this gives 0.
            limit = c_.manager.LimiterOn && c_.manager.SpeedLimitKB > 0 ? int64_t{c_.manager.SpeedLimitKB} * 1024 : 0;
            maxActive = c_.manager.MaxActive;
            // BaseDir is written under the category lock, so it is read under it as well.
            std::lock_guard guard(c_.manager.categoryLock);
            dir = c_.manager.BaseDir;
        });
        if (!ran) return NotRun();
        return "{\"dir\":" + Quoted(dir) + ",\"max-concurrent-downloads\":\"" + std::to_string(maxActive) +
               "\",\"max-overall-download-limit\":\"" + std::to_string(limit) + "\"}";
    }

    // Only max-overall-download-limit has an effect, and every other name is reported as ignored.
    // If the option appears more than once, the last value wins. A bad value fails the call before
    // any setting changes.
    Outcome ChangeGlobalOption(const std::vector<const JsonValue*>& a) {
        if (a.empty() || !a[0]->IsObject()) return BadParams("An object of options is expected.");
        std::optional<int64_t> limit;
        for (const auto& [name, value] : a[0]->members) {
            if (name != L"max-overall-download-limit") {
                ignored.push_back(name);
                continue;
            }
            limit = ParseSpeedValue(OptionText(value));
            if (!limit) return BadParams("max-overall-download-limit must be a number of bytes, with K or M.");
        }
        if (limit) {
            const bool ran = c_.runOnUi([&](MainWindow*) {
                DownloadManager& m = c_.manager;
                // 0 is aria2's "no limit": the limiter goes off and keeps the user's figure.
                m.LimiterOn = *limit > 0;
                if (*limit > 0)
                    m.SpeedLimitKB = static_cast<int32_t>(std::min<int64_t>((*limit + 1023) / 1024, INT32_MAX));
                SetLimiterRate(m);
            });
            if (!ran) return NotRun();
        }
        return std::string("\"OK\"");
    }

    RpcContext& c_;
};

// Builds one reply. A request with no method string gets Invalid Request with whatever id it had.
std::string AnswerOne(const JsonValue& request, Dispatcher& d) {
    const JsonValue* id = request.IsObject() ? request.Find(L"id") : nullptr;
    const std::string idText = IdText(id);
    const JsonValue* method = request.IsObject() ? request.Find(L"method") : nullptr;
    if (!method || !method->IsString()) return ErrorReply(idText, {kInvalidRequest, "Invalid Request."});
    const JsonValue* params = request.Find(L"params");
    d.ignored.clear();
    const Outcome r = d.Invoke(method->text, params, false);
    // A request without an id is still carried out, but gets no reply, even when it fails.
    if (!id) return "";  // a notification: no reply
    if (const auto* e = std::get_if<RpcError>(&r)) return ErrorReply(idText, *e);
    // ignoredOptions is added after result; standard JSON-RPC fields come first.
    std::string out = "{\"id\":" + idText + ",\"jsonrpc\":\"2.0\",\"result\":" + std::get<std::string>(r);
    if (!d.ignored.empty()) {
        out += ",\"ignoredOptions\":[";
        for (size_t i = 0; i < d.ignored.size(); ++i) {
            if (i) out += ',';
            AppendJsonString(out, d.ignored[i]);
        }
        out += "]";
    }
    return out + "}";
}

}  // namespace

// The given text must start with "token:", and an empty secret never matches. The loop runs over
// the whole secret for any input, padding a shorter given text with zero bytes, and a length
// difference is folded into diff. So the time taken does not depend on where the first differing
// byte is.
bool TokenMatches(std::string_view given, std::string_view secret) {
    constexpr std::string_view prefix = "token:";
    if (secret.empty() || !given.starts_with(prefix)) return false;
    given.remove_prefix(prefix.size());
    unsigned diff = given.size() == secret.size() ? 0u : 1u;
    for (size_t i = 0; i < secret.size(); ++i)
        diff |= static_cast<unsigned char>(secret[i]) ^ static_cast<unsigned char>(i < given.size() ? given[i] : 0);
    return diff == 0;
}

// An optional trailing K or M (either case) multiplies by 1024 or 1048576: "2M" gives 2097152.
// Only digits may remain, at most 12 of them, so the product stays within int64. "1.5M", "K" and
// "-1" give no value.
std::optional<int64_t> ParseSpeedValue(std::wstring_view text) {
    if (text.empty()) return std::nullopt;
    int64_t unit = 1;
    const wchar_t last = text.back();
    if (last == L'K' || last == L'k') unit = 1024;
    if (last == L'M' || last == L'm') unit = 1024 * 1024;
    if (unit != 1) text.remove_suffix(1);
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        n = n * 10 + (c - L'0');
    }
    return n * unit;
}

RpcReply AnswerRpc(std::string_view request, RpcContext& context) {
    RpcReply reply;
    // The size is checked before parsing, so an oversized text is never parsed, and its reply has
    // a null id.
    if (request.size() > kMaxRpcBytes) {
        reply.body = ErrorReply("null", {kInvalidRequest, "The request is larger than 1 MiB."});
        return reply;
    }
    const JsonParse parsed = ParseJson(request, kMaxRpcDepth);
    // A text that does not parse, or is nested too deeply, gives a parse error with a null id,
    // because no id could be read.
    if (!parsed.value) {
        reply.body = ErrorReply("null", {kParseError, parsed.tooDeep ? "The request is nested deeper than 32 levels."
                                                                      : "Parse error."});
        return reply;
    }
    Dispatcher d(context);
    const JsonValue& v = *parsed.value;
    if (v.IsArray()) {
        if (v.items.empty()) {
            reply.body = ErrorReply("null", {kInvalidRequest, "Invalid Request."});
        } else if (v.items.size() > kMaxRpcCalls) {
            reply.body = ErrorReply("null", {kInvalidRequest, "More than 1000 calls in one batch."});
        } else {
            std::string out = "[";
            for (const JsonValue& one : v.items) {
                const std::string r = AnswerOne(one, d);
                if (r.empty()) continue;
                if (out.size() > 1) out += ',';
                out += r;
            }
            // A batch made only of notifications gets an empty body, meaning no reply at all.
            reply.body = out.size() > 1 ? out + "]" : "";
        }
    } else {
        reply.body = AnswerOne(v, d);
    }
    reply.wrongToken = d.wrongToken;
    return reply;
}

}  // namespace vonu
