// A text held as UTF-8 in sixteen bytes: up to fifteen bytes inside, longer
// texts on the heap. A feature's name and remark are nearly always that
// short, so a file of a million points costs no allocation for them; a wide
// string holds only three characters inside itself, in twice the bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class ShortText {
public:
    ShortText() { SetInline(0); }
    ShortText(std::wstring_view text) { Assign(text); }  // NOLINT: used as a wide string
    ShortText(const std::wstring& text) : ShortText(std::wstring_view(text)) {}
    ShortText(const wchar_t* text) : ShortText(std::wstring_view(text)) {}
    ShortText(const ShortText& other) { AssignUtf8(other.Utf8()); }
    ShortText(ShortText&& other) noexcept
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetInline(0);
    }
    ShortText& operator=(const ShortText& other)
    {
        if (this != &other) {
            ShortText copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ShortText& operator=(ShortText&& other) noexcept
    {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.SetInline(0);
        }
        return *this;
    }
    ShortText& operator=(std::wstring_view text)
    {
        Free();
        Assign(text);
        return *this;
    }
    ShortText& operator=(const std::wstring& text) { return *this = std::wstring_view(text); }
    ShortText& operator=(const wchar_t* text) { return *this = std::wstring_view(text); }
    ~ShortText() { Free(); }

    std::wstring Wide() const;
    operator std::wstring() const { return Wide(); }  // NOLINT: read as a wide string
    std::string_view Utf8() const
    {
        return OnHeap() ? std::string_view(Heap().data, Heap().size) : std::string_view(bytes_, InlineSize());
    }
    bool empty() const { return Utf8().empty(); }

    bool operator==(const ShortText& other) const { return Utf8() == other.Utf8(); }
    friend bool operator==(const ShortText& a, std::wstring_view b) { return a.Wide() == b; }
    friend bool operator==(const ShortText& a, const std::wstring& b) { return a.Wide() == b; }
    friend bool operator==(const ShortText& a, const wchar_t* b) { return a.Wide() == b; }
    friend void PrintTo(const ShortText& s, std::ostream* os) { *os << '"' << s.Utf8() << '"'; }

private:
    static constexpr size_t kInline = 15;
    static constexpr unsigned char kHeapMark = 0xFF;
    struct HeapText {
        char* data;
        uint32_t size;
    };
    // The last byte holds kInline less the inline size (0 when full, the
    // text's end), or kHeapMark for a text on the heap.
    bool OnHeap() const { return static_cast<unsigned char>(bytes_[kInline]) == kHeapMark; }
    size_t InlineSize() const { return kInline - static_cast<unsigned char>(bytes_[kInline]); }
    HeapText Heap() const
    {
        HeapText h;
        std::memcpy(&h, bytes_, sizeof h);
        return h;
    }
    void SetInline(size_t size)
    {
        bytes_[size] = 0;
        bytes_[kInline] = static_cast<char>(kInline - size);
    }
    void Assign(std::wstring_view text);
    void AssignUtf8(std::string_view utf8);
    void Free()
    {
        if (OnHeap()) delete[] Heap().data;
        SetInline(0);
    }

    char bytes_[kInline + 1];
};
static_assert(sizeof(ShortText) == 16);
