/*
 * Keeps the rows and ticks of a virtual list view in three parallel vectors plus a running tick
 * count, and serves the control from them. The control asks for texts and state images through
 * LVN_GETDISPINFO, which OnNotify answers. A window subclass catches clicks on the tick box, the
 * Space key and LVM_SETITEMSTATE and routes them to SetTick or TickAll. SetTick updates the vector
 * and the count first, then sends the parent a synthetic LVN_ITEMCHANGED. OnNotify recognises that
 * message by its changed state image, so the dialog can refresh its count. Append and Clear set
 * the item count on the attached control, so Attach comes first.
 */
#include "tools/checked_list.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>

#include "l10n/localization.h"
#include "ui/list_view_style.h"
#include "ui/ui_scale.h"

namespace vonu {
namespace {

// The same id pairs each SetWindowSubclass with its RemoveWindowSubclass.
constexpr UINT_PTR kSubclassId = 1;

// State image 1 draws an empty box and 2 a ticked one, the two images that LVS_EX_CHECKBOXES
// provides.
UINT TickState(bool ticked) { return INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1); }

// The tick a state image stands for: 1 unticked, 2 ticked, anything else none.
int TickOf(UINT state) {
    // The state image index sits in bits 12 to 15: a state of 0x2000 gives index 2 and tick 1,
    // while 0, meaning no image, gives -1.
    const UINT index = (state & LVIS_STATEIMAGEMASK) >> 12;
    return index == 1 || index == 2 ? static_cast<int>(index) - 1 : -1;
}

}  // namespace

CheckedList::~CheckedList() {
    // The subclass carries this pointer, so it is removed while the window still exists; after
    // WM_NCDESTROY, list_ is already null and nothing remains to undo.
    if (list_ && IsWindow(list_)) RemoveWindowSubclass(list_, ListProc, kSubclassId);
}

void CheckedList::Attach(HWND list) {
    list_ = list;
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    // The ticks are asked for with the row texts (LVN_GETDISPINFO), also by LVM_GETITEMSTATE.
    ListView_SetCallbackMask(list, LVIS_STATEIMAGEMASK);
    MakeListFlickerFree(list);
    SetWindowTheme(list, L"Explorer", nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = Px(200);
    column.pszText = const_cast<LPWSTR>(Translate(L"File"));
    ListView_InsertColumn(list, 0, &column);
    column.cx = Px(400);
    column.pszText = const_cast<LPWSTR>(Translate(L"Address"));
    ListView_InsertColumn(list, 1, &column);
    // After MakeListFlickerFree, whose mirrored-window paint must be the first subclass.
    SetWindowSubclass(list, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void CheckedList::Append(const std::vector<std::wstring>& files, const std::vector<std::wstring>& addresses,
                         const std::vector<bool>& ticked) {
    // Only as many rows as the shortest of the three vectors are taken: 3 files, 3 addresses and 2
    // ticks append 2 rows.
    const size_t count = std::min({files.size(), addresses.size(), ticked.size()});
    files_.insert(files_.end(), files.begin(), files.begin() + static_cast<std::ptrdiff_t>(count));
    addresses_.insert(addresses_.end(), addresses.begin(), addresses.begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t i = 0; i < count; ++i) {
        ticks_.push_back(ticked[i] ? 1 : 0);
        if (ticked[i]) ++ticked_;
    }
    // The virtual control learns the new total without scrolling back to the top.
    ListView_SetItemCountEx(list_, Rows(), LVSICF_NOSCROLL);
}

void CheckedList::Clear() {
    files_.clear();
    addresses_.clear();
    ticks_.clear();
    ticked_ = 0;
    ListView_SetItemCountEx(list_, 0, 0);
}

void CheckedList::TickAll(bool ticked) {
    // Ticks and count are set wholesale with no notification; callers refresh their status
    // themselves, and from ListProc a NotifyTick follows.
    std::fill(ticks_.begin(), ticks_.end(), ticked ? 1 : 0);
    ticked_ = ticked ? Rows() : 0;
    InvalidateRect(list_, nullptr, FALSE);
}

std::vector<std::wstring> CheckedList::TickedAddresses() const {
    std::vector<std::wstring> out;
    // ticked_ equals the number of rows pushed below, so one allocation suffices.
    out.reserve(static_cast<size_t>(ticked_));
    for (size_t row = 0; row < addresses_.size(); ++row)
        if (ticks_[row]) out.push_back(addresses_[row]);
    return out;
}

bool CheckedList::OnNotify(const NMHDR& header) {
    if (!list_ || header.hwndFrom != list_) return false;
    if (header.code == LVN_GETDISPINFOW) {
        // The notification carries the control's own item buffer to fill, so the const header is
        // cast back to writable.
        LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
        if (item.iItem < 0 || item.iItem >= Rows()) return false;
        const auto row = static_cast<size_t>(item.iItem);
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            const std::wstring& text = item.iSubItem == 0 ? files_[row] : addresses_[row];
            // Texts longer than the buffer are cut to leave room for the terminator: with
            // cchTextMax 260, at most 259 characters are copied.
            const size_t chars = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
            wmemcpy(item.pszText, text.data(), chars);
            item.pszText[chars] = L'\0';
        }
        // Only the state image bits are replaced; the selection and focus bits that the control
        // put in are kept.
        if (item.mask & LVIF_STATE) item.state = (item.state & ~LVIS_STATEIMAGEMASK) | TickState(ticks_[row]);
        return false;
    }
    if (header.code != LVN_ITEMCHANGED) return false;
    // Only this class changes a tick (see ListProc), and it has counted it already; the
    // control's own changes are selection and focus.
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // A notice from NotifyTick always carries different old and new images, 0x1000 against 0x2000,
    // so their XOR is non-zero.
    return (change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK);
}

void CheckedList::SetTick(int row, bool ticked) {
    // Unchanged or out-of-range rows return early, so the count and the notification follow only
    // real changes.
    if (row < 0 || row >= Rows() || IsTicked(row) == ticked) return;
    ticks_[static_cast<size_t>(row)] = ticked ? 1 : 0;
    ticked_ += ticked ? 1 : -1;
    ListView_RedrawItems(list_, row, row);
    // Notifying after the count is updated lets the parent's handler read the new Ticked() value.
    NotifyTick(row, ticked);
}

void CheckedList::NotifyTick(int row, bool ticked) {
    NMLISTVIEW change{};
    change.hdr = {list_, static_cast<UINT_PTR>(GetDlgCtrlID(list_)), LVN_ITEMCHANGED};
    change.iItem = row;
    change.uChanged = LVIF_STATE;
    change.uNewState = TickState(ticked);
    change.uOldState = TickState(!ticked);
    // Sent synchronously, so the status line is current before the click or key handling returns.
    SendMessageW(GetParent(list_), WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

// Space gives the focused row the other tick, and every selected row the same one, as a
// list with tick boxes does.
void CheckedList::TickSelectedBySpace() {
    const int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (focused < 0) return;
    const bool ticked = !IsTicked(focused);
    // When the focused row is not selected, only that row changes; otherwise the loop gives every
    // selected row the focused row's new tick, and SetTick skips rows that already hold it.
    if (!(ListView_GetItemState(list_, focused, LVIS_SELECTED) & LVIS_SELECTED)) {
        SetTick(focused, ticked);
        return;
    }
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED))
        SetTick(row, ticked);
}

LRESULT CALLBACK CheckedList::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
    auto* self = reinterpret_cast<CheckedList*>(data);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            LVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Only a hit on the tick box is taken over; clicks elsewhere fall through to the
            // control for selection.
            if (ListView_HitTest(list, &hit) >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) {
                // Returning 0 skips the control's default handling, which would otherwise have
                // focused the list, so focus is set here.
                SetFocus(list);
                self->SetTick(hit.iItem, !self->IsTicked(hit.iItem));
                return 0;
            }
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                self->TickSelectedBySpace();
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L' ') return 0;  // the key was a tick, not the start of a search
            break;
        case LVM_SETITEMSTATE: {
            // A tick set from outside (accessibility tools, test drivers) is kept here; the
            // rest of the change (selection, focus) goes to the control.
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item || !(item->stateMask & LVIS_STATEIMAGEMASK)) break;
            const int tick = TickOf(item->state);
            if (tick >= 0) {
                // An item index of -1 in LVM_SETITEMSTATE addresses every row, so that case ticks
                // all rows and sends one notice with row -1.
                if (static_cast<int>(wParam) >= 0) {
                    self->SetTick(static_cast<int>(wParam), tick == 1);
                } else {
                    self->TickAll(tick == 1);
                    self->NotifyTick(-1, tick == 1);
                }
            }
            // The tick bits are stripped from a copy and the remainder is forwarded; if only a
            // tick was asked for, the message is answered TRUE here.
            LVITEMW rest = *item;
            rest.stateMask &= ~LVIS_STATEIMAGEMASK;
            return rest.stateMask ? DefSubclassProc(list, message, wParam, reinterpret_cast<LPARAM>(&rest)) : TRUE;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(list, ListProc, kSubclassId);
            // Clearing list_ makes the destructor and OnNotify skip the destroyed control.
            self->list_ = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

std::wstring BatchFileText(const std::wstring& address) {
    const std::wstring cut = address.substr(0, address.find_first_of(L"?#"));
    const size_t slash = cut.rfind(L'/');
    std::wstring file = slash == std::wstring::npos ? cut : cut.substr(slash + 1);
    return file.empty() ? address : file;
}

}  // namespace vonu
