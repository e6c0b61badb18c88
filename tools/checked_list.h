// A list view with a tick box per row and the columns "File" and "Address", as the batch
// list and the site grabber show their addresses. The rows live here, not in the control:
// the list view is virtual (LVS_OWNERDATA, set in the dialog template), so a million
// imported addresses cost two strings and a tick each and the control only ever asks for the
// rows it shows. The ticks are kept here too, with their count, so a status line never
// counts rows per click. User-interface thread; the owning dialog forwards its WM_NOTIFY.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vonu {

class CheckedList {
public:
    CheckedList() = default;
    CheckedList(const CheckedList&) = delete;
    CheckedList& operator=(const CheckedList&) = delete;
    ~CheckedList();

    // Styles the dialog's virtual list control, adds the two columns and takes over the
    // tick box's mouse click and the Space key (a virtual list keeps no tick of its own).
    void Attach(HWND list);
    HWND window() const { return list_; }

    // Appends rows: file name text, address, ticked or not.
    void Append(const std::vector<std::wstring>& files, const std::vector<std::wstring>& addresses,
                const std::vector<bool>& ticked);
    void Clear();
    void TickAll(bool ticked);

    int Rows() const { return static_cast<int>(addresses_.size()); }
    int Ticked() const { return ticked_; }
    bool IsTicked(int row) const { return row >= 0 && row < Rows() && ticks_[static_cast<size_t>(row)]; }
    // The addresses of the ticked rows, in list order.
    std::vector<std::wstring> TickedAddresses() const;

    // WM_NOTIFY from the list: answers its questions for row texts and ticks, and returns
    // true when a row's tick changed (the count is already updated).
    bool OnNotify(const NMHDR& header);

private:
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    // Sets a row's tick, redraws it and tells the parent.
    void SetTick(int row, bool ticked);
    // Tells the parent as a non-virtual list would, with LVN_ITEMCHANGED of the state image
    // (row -1: every row), so the dialog's status line follows.
    void NotifyTick(int row, bool ticked);
    void TickSelectedBySpace();

    HWND list_ = nullptr;
    int ticked_ = 0;
    std::vector<std::wstring> files_;      // by row
    std::vector<std::wstring> addresses_;  // by row
    std::vector<char> ticks_;              // by row
};

// The File column of the batch list: the address cut before "?" or "#", then the part after
// the last "/"; the whole address when that is empty.
std::wstring BatchFileText(const std::wstring& address);

}  // namespace vonu
