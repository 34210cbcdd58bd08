// The modem's phonebooks and their entries, each holding one handle of the
// common library: copies duplicate it, destruction frees it.
#include <OrvelVantrik/WWANVoice.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"
#include "devsvc/wwan/Status.h"

#include <memory>

namespace OrvelVantrik::WWAN {

namespace {

// Duplicates first, so a failed copy leaves the target as it was.
uintptr_t Duplicate(uintptr_t handle, WwanRequestStatus (*copy)(WWANHandle, WWANHandle*, uint32_t*))
{
    // An entry emptied by RemovePhonebookEntry holds zero, so copying it gives another empty entry
    // and makes no library call.
    if (!handle)
        return 0;
    WWANHandle out = 0;
    uint32_t result = 0;
    wwanstatus::Check(copy(handle, &out, &result), result);
    return out;
}

// Takes ownership of the fresh handle. Callers pass Duplicate's result, which is evaluated before
// this body runs, so the old handle is freed only once its replacement exists.
void Adopt(uintptr_t& mine, uintptr_t fresh)
{
    if (mine)
        WWANFreeHandle(mine);
    mine = fresh;
}

}  // namespace

// Takes over the handle without duplicating it; the caller must not free it afterwards.
PhonebookEntry::PhonebookEntry(uintptr_t handle) : handle_(handle) {}
PhonebookEntry::PhonebookEntry(PhonebookEntry const& other)
    : handle_(Duplicate(other.handle_, WWANCopyPrivatePhonebookEntryInformation))
{
}
PhonebookEntry& PhonebookEntry::operator=(PhonebookEntry const& other)
{
    if (this != &other)
        Adopt(handle_, Duplicate(other.handle_, WWANCopyPrivatePhonebookEntryInformation));
    return *this;
}
PhonebookEntry::~PhonebookEntry()
{
    // Zero after RemovePhonebookEntry, which has already freed the handle.
    if (handle_)
        WWANFreeHandle(handle_);
}

namespace {
// Zero is the mark RemovePhonebookEntry leaves. A copy made before the removal has a handle of its
// own and still passes this test.
uintptr_t Valid(uintptr_t handle)
{
    if (!handle)
        throw std::runtime_error("This PhonebookEntry has been removed from the phonebook.");
    return handle;
}
std::wstring TextAttribute(uintptr_t handle, uint32_t attribute)
{
    wchar_t text[260] = {};
    uint32_t value = 0, result = 0;
    // Valid runs while the arguments are evaluated, so a removed entry throws before the library
    // is called. The number the call can also return is ignored for text attributes.
    wwanstatus::Check(WWANPhonebookEntryGetAttribute(attribute, Valid(handle), text, &value, &result), result);
    // Ends the text even if the library filled the whole buffer; at most 259 characters are
    // returned.
    text[259] = 0;
    return text;
}
void SetText(uintptr_t handle, uint32_t attribute, std::wstring const& text)
{
    uint32_t result = 0;
    wwanstatus::Check(WWANPhonebookEntrySetAttribute(attribute, Valid(handle), text.c_str(), 0, &result), result);
}
}  // namespace

std::wstring PhonebookEntry::GetName() { return TextAttribute(handle_, 1); }
std::wstring PhonebookEntry::GetPhoneNumber() { return TextAttribute(handle_, 0); }
DataCodingScheme PhonebookEntry::GetDataCodingScheme()
{
    uint32_t value = 0, result = 0;
    // The call takes a text buffer and a number for every attribute; for this one only the number
    // is used.
    wchar_t unused[260] = {};
    wwanstatus::Check(WWANPhonebookEntryGetAttribute(2, Valid(handle_), unused, &value, &result), result);
    return static_cast<DataCodingScheme>(value);
}
void PhonebookEntry::SetName(std::wstring const& name) { SetText(handle_, 1, name); }
void PhonebookEntry::SetPhoneNumber(std::wstring const& number) { SetText(handle_, 0, number); }
void PhonebookEntry::SetDataCodingScheme(DataCodingScheme scheme)
{
    uint32_t result = 0;
    // The reverse of SetText: the text is empty and the number carries the value.
    wwanstatus::Check(WWANPhonebookEntrySetAttribute(2, Valid(handle_), L"", scheme, &result), result);
}

Phonebook::Phonebook(uintptr_t handle) : handle_(handle) {}
Phonebook::Phonebook(Phonebook const& other) : handle_(Duplicate(other.handle_, WWANCopyPrivatePhonebookInformation)) {}
Phonebook& Phonebook::operator=(Phonebook const& other)
{
    if (this != &other)
        Adopt(handle_, Duplicate(other.handle_, WWANCopyPrivatePhonebookInformation));
    return *this;
}
Phonebook::~Phonebook()
{
    if (handle_)
        WWANFreeHandle(handle_);
}

std::vector<Phonebook> Phonebook::GetPhonebooks()
{
    ovtsdk::EnsureDeviceHost();
    constexpr uint32_t kSize = 260;
    // Zeroed because the call reports no count: the first zero handle marks the end. With three
    // phonebooks, indexes 0 to 2 are filled and the loop stops at 3.
    WWANHandle handles[kSize] = {};
    uint32_t result = 0;
    wwanstatus::Check(WWANGetPhonebooks(handles, kSize, &result), result);
    std::vector<Phonebook> out;
    for (uint32_t i = 0; i < kSize && handles[i]; i++)  // never past the array, terminated or not
        out.push_back(Phonebook(handles[i]));
    return out;
}

namespace {
// Needs no Valid test, since removal zeroes only an entry's handle, not the phonebook's.
uint32_t Attribute(uintptr_t handle, uint32_t attribute)
{
    uint32_t value = 0, result = 0;
    wwanstatus::Check(WWANPhonebookGetAttribute(attribute, handle, &value, &result), result);
    return value;
}
}  // namespace

PhonebookContent Phonebook::GetPhonebookContent() { return static_cast<PhonebookContent>(Attribute(handle_, 0)); }
unsigned Phonebook::GetSupportedDataCodingSchemes() { return Attribute(handle_, 1); }
bool Phonebook::GetWritable() { return Attribute(handle_, 2) != 0; }
bool Phonebook::GetStoredOnSim() { return Attribute(handle_, 3) != 0; }
bool Phonebook::GetStoredOnModem() { return Attribute(handle_, 4) != 0; }
bool Phonebook::GetVolatile() { return Attribute(handle_, 5) != 0; }
// The attribute numbers are the library's own and are not consecutive here: 6 is not read.
unsigned Phonebook::GetNumberOfPhonebookEntrySlots() { return Attribute(handle_, 7); }
unsigned Phonebook::GetNameStorageLimit() { return Attribute(handle_, 8); }
unsigned Phonebook::GetPhoneNumberStorageLimit() { return Attribute(handle_, 9); }

std::vector<PhonebookEntry> Phonebook::GetPhonebookEntries()
{
    // One more than the slots, so a full phonebook still leaves a zero at the end: 250 slots give
    // 251 elements.
    const size_t size = static_cast<size_t>(GetNumberOfPhonebookEntrySlots()) + 1;
    // The trailing parentheses zero the array, which the loop below relies on. With nothrow, a
    // failed allocation gives null and is reported through Check like a library failure.
    std::unique_ptr<WWANHandle[]> handles(new (std::nothrow) WWANHandle[size]());
    if (!handles)
        wwanstatus::Check(WwanRequestOutOfMemory, 0);
    uint32_t result = 0;
    wwanstatus::Check(WWANGetPhonebookEntries(handle_, handles.get(), static_cast<uint32_t>(size), &result), result);
    std::vector<PhonebookEntry> out;
    for (size_t i = 0; i < size && handles[i]; i++)
        out.push_back(PhonebookEntry(handles[i]));
    return out;
}

PhonebookEntry Phonebook::AddPhonebookEntry(std::wstring const& name, std::wstring const& number)
{
    WWANHandle entry = 0;
    uint32_t result = 0;
    // The status is kept rather than checked at once, because a handle may have been returned even
    // when Check throws; the catch block frees it before passing the exception on.
    const WwanRequestStatus status = WWANAddNewPhonebookEntry(handle_, name.c_str(), number.c_str(), &entry, &result);
    try {
        wwanstatus::Check(status, result);
    } catch (...) {
        if (entry)
            WWANFreeHandle(entry);
        throw;
    }
    return PhonebookEntry(entry);
}

void Phonebook::RemovePhonebookEntry(PhonebookEntry& entry)
{
    uint32_t result = 0;
    // If the deletion fails, Check throws here and the entry keeps its handle. Removing the same
    // entry twice throws from Valid.
    wwanstatus::Check(WWANDeletePhonebookEntry(handle_, Valid(entry.handle_), &result), result);
    WWANFreeHandle(entry.handle_);
    // Clearing the caller's own object stops its destructor from freeing the handle again and
    // makes later calls on it throw.
    entry.handle_ = 0;
}

}  // namespace OrvelVantrik::WWAN
