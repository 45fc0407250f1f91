// The control device and its card objects: opening, the card list, copies and release.
#include "class_layout.h"
#include "control_request.h"

#include <algorithm>
#include <new>

using namespace qvkestruneht;

namespace {

// Closes the handle and frees the card objects: the object is as constructed afterwards (except
// m_dwReserved, which nothing reads).
void Release(CQVk7Api& api) {
    for (CSndHw*& card : api.m_pSndHw) {
        delete card;
        card = nullptr;
    }
    api.m_dwNumCards = 0;
    if (api.m_hDevice != INVALID_HANDLE_VALUE) CloseHandle(api.m_hDevice);
    api.m_hDevice = INVALID_HANDLE_VALUE;
}

// Appends a card object; a failed allocation leaves no gap, so m_pSndHw[0] is set whenever
// m_dwNumCards is nonzero.
void AddCard(CQVk7Api& api, CSndHw* card) {
    if (card) api.m_pSndHw[api.m_dwNumCards++] = card;
}

// Gives `to` (released) a handle of its own on the same device and copies of the card objects on it.
void CopyInto(CQVk7Api& to, const CQVk7Api& from) {
    to.m_dwReserved = from.m_dwReserved;
    HANDLE own = INVALID_HANDLE_VALUE;
    if (from.m_hDevice == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), from.m_hDevice, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    to.m_hDevice = own;
    for (ULONG i = 0; i < from.m_dwNumCards; ++i) {
        if (!from.m_pSndHw[i]) continue;
        CSndHw* card = new (std::nothrow) CSndHw(*from.m_pSndHw[i]);
        if (card) card->m_hDevice = own;
        AddCard(to, card);
    }
}

}  // namespace

CQVk7Api::CQVk7Api() : m_hDevice(INVALID_HANDLE_VALUE), m_dwReserved(0), m_dwNumCards(0), m_pSndHw{} {}

CQVk7Api::CQVk7Api(const CQVk7Api& other) : CQVk7Api() { CopyInto(*this, other); }

CQVk7Api& CQVk7Api::operator=(const CQVk7Api& other) {
    if (this == &other) return *this;
    Release(*this);
    CopyInto(*this, other);
    return *this;
}

CQVk7Api::~CQVk7Api() { Release(*this); }

int CQVk7Api::InitializeDriver() {
    Release(*this);
    m_hDevice = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hDevice == INVALID_HANDLE_VALUE) return 0;

    ICEAPI_CARDLIST list{};
    if (!Send(m_hDevice, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list) || list.Count == 0) {
        m_dwReserved = 0;
        return 0;  // the handle stays open until the destructor
    }
    const ULONG listed = std::min(list.Count, ICEAPI_MAX_CARDS);
    for (ULONG i = 0; i < listed; ++i) AddCard(*this, new (std::nothrow) CSndHw(m_hDevice, list.CardNumber[i]));
    return m_dwNumCards ? 1 : 0;
}
